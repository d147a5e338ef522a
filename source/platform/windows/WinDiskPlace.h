#pragma once

#include <string>

namespace quelmarin {
namespace platform {

// Where a path lies on disk, every link on its way resolved, as the system
// gives it (which may ask the file system of any name on the way). Empty
// when the path cannot be found. For a path's own place only.
std::string PlaceOnDisk(const std::string& posixPath);

// The place on disk a POSIX path leads to (absolute, every link on its way
// resolved, "." and ".." taken away), found by reading links alone: each
// name of the path is asked only whether it is a link, never for its
// attributes. So a folder that is (or is reached through a link to) the
// mount point of a file system that no longer answers, a network mount
// whose server has gone, is placed without a single request to that file
// system: the system answers whether a mount point is a link without it.
// Only a name below such a mount point would have to be asked there. A
// name that is missing, or whose folder cannot be searched, is taken as
// written, and the names after it on the text alone. Relative paths start
// at the process's current directory. Empty when the links go round in a
// loop (or lead through too many links).
std::string PlaceByReadingLinks(const std::string& posixPath);

}  // namespace platform
}  // namespace quelmarin
