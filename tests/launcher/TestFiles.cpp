/*
 * Filesystem helpers for the tests: checking a path, making folder chains, copying files, and
 * reading a folder into a FileTree keyed by relative path. ReadTree walks the folders recursively
 * and records each entry as "<dir>", "<special>" or its contents. EndedProcessId and
 * PlantStrayLeftover set up a process id that has ended and a leftover folder with odd names and
 * links.
 */
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace quelmarin {
namespace testing {

namespace {

// Keys start with "/": root/bin/a.dll is "/bin/a.dll"; a folder that cannot be opened adds
// nothing.
void ReadTree(const std::string& root, const std::string& relative, FileTree& tree) {
    DIR* dir = opendir((root + relative).c_str());
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = relative + "/" + name;
        struct stat info {};
        lstat((root + path).c_str(), &info);
        // lstat does not follow links, so a link to a folder is read as an entry and is not
        // descended into.
        if (S_ISDIR(info.st_mode)) {
            tree[path] = "<dir>";
            ReadTree(root, path, tree);
        } else if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
            tree[path] = "<special>";  // never read: a FIFO would wait for a writer
        } else {
            tree[path] = ReadAll(root + path);
        }
    }
    closedir(dir);
}

}  // namespace

bool Exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

void MakeFolders(const std::string& path) {
    std::string sofar;
    std::istringstream pieces(path);
    std::string piece;
    while (std::getline(pieces, piece, '/')) {
        sofar += piece + "/";
        // Makes each prefix in turn, ignoring mkdir's errors for folders that exist; an absolute
        // path starts with an empty piece, so "/" comes first.
        mkdir(sofar.c_str(), 0755);
    }
}

void CopyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    ASSERT_TRUE(in && out) << from << " -> " << to;
}

FileTree ReadTree(const std::string& root) {
    FileTree tree;
    ReadTree(root, "", tree);
    return tree;
}

// The child exits at once and is reaped, so the returned id names a process that has ended.
int EndedProcessId() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return static_cast<int>(child);
}

void PlantStrayLeftover(const std::string& leftover, const std::string& victim) {
    MakeFolders(leftover + "/bin");
    // Each odd name is written both in the folder and in its bin, next to a dangling link and a
    // link from bin to victim.
    for (const char* name : {"...", "..\\..\\victimdir", "x.", "x ", "a\\b"}) {
        std::ofstream(leftover + "/" + name) << "left";
        std::ofstream(leftover + "/bin/" + name) << "left";
    }
    ASSERT_EQ(::symlink((leftover + ".nowhere").c_str(), (leftover + "/dangling").c_str()), 0);
    ASSERT_EQ(::symlink(victim.c_str(), (leftover + "/bin/victim").c_str()), 0);
}

}  // namespace testing
}  // namespace quelmarin
