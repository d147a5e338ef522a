#pragma once
// Files and folders of the launcher tests, made and read through POSIX
// beside the programs under test.

#include <map>
#include <string>

#include "TempDir.h"

namespace quelmarin {
namespace testing {

// Every entry below a folder by its path relative to the folder ("/a/b"):
// a file's content, "<dir>" for a folder, "<special>" for a FIFO, a device
// or a socket.
using FileTree = std::map<std::string, std::string>;

bool Exists(const std::string& path);
// Each folder of the path that is missing (mode 0755).
void MakeFolders(const std::string& path);
// Fails the current test when the copy cannot be made.
void CopyFile(const std::string& from, const std::string& to);
FileTree ReadTree(const std::string& root);
// A process id that no running process has: that of a child that has ended.
int EndedProcessId();
// Fills the folder leftover (made when missing) as an update's leftover
// that no removal may leave: files whose names lead elsewhere when read as
// Windows paths ("...", "..\..\victimdir", cut-short names), in it and in
// its "bin", a dangling link, and a link to the folder victim. Fails the
// current test when a link cannot be made.
void PlantStrayLeftover(const std::string& leftover, const std::string& victim);

}  // namespace testing
}  // namespace quelmarin
