#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quelmarin {
namespace platform {

// The entry of a POSIX folder ("" for the current directory) whose name
// equals the name whatever its letter case (WinCaseMapping.h): the smallest
// such name by byte order when several differ only in case; the name itself
// when none does (or the folder cannot be read).
//
// Every call reads the folder: nothing is kept between calls, so a change
// made by anyone (another process, another machine on a network share) is
// seen by the next look-up.
std::string FindEntryNameIgnoringCase(const std::string& folder, const std::string& name);

// The key under which the look-up above meets names: two names are the same
// entry of a folder, whatever their letter case, exactly when their keys are
// equal. Trailing dots and blanks count: a Windows path drops them before the
// disk is asked, so an entry made with them meets no name looked up.
std::string NameKeyIgnoringCase(const std::string& name);

// Calls visit with the name of every entry of a POSIX folder ("" for the
// current directory), "." and ".." left out; false when the folder cannot be
// opened. Every call reads the folder (recorded as "ReadFolder").
bool ReadFolderNames(const std::string& folder, const std::function<void(const char* name)>& visit);

// One entry of a folder as its listing gives it: the name, the type the
// file system tells (a dirent type; DT_UNKNOWN where it tells none), and
// the file's number on the folder's volume (the inode).
struct FolderEntry {
    std::string name;
    unsigned char type;
    unsigned long long number = 0;
};
// Every entry of the open folder, "." and ".." left out, all read before the
// caller acts on any (a folder changed while it is read may list an entry
// twice or not at all). The descriptor stays open: the listing reads
// through a duplicate of it, close-on-exec from its making like every
// descriptor of the layer (WinProcess.h). False, with errno set and the
// entries read so far, when the folder cannot be read to its end.
bool ListOpenFolder(int folder, std::vector<FolderEntry>& entries);

}  // namespace platform
}  // namespace quelmarin
