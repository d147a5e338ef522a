#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <unordered_map>

namespace quelmarin {

// The destination of one extraction and the folders below it that the
// extraction writes into, with the names each holds.
//
// Each folder is read at most once. A folder the extraction makes holds
// nothing it did not write, so it is never read; a folder that was there
// already (the destination included) is read when the first name goes into
// it. Its names are kept by the key under which the file system compares them
// (NameKeyIgnoringCase, WinNameLookup.h), and every name the extraction
// writes is added, so a later name meets an earlier one (in another letter
// case, or with trailing dots or blanks) without asking the disk. A new name
// is created exclusively ("wx", mkdir): when someone made it
// meanwhile, its folder is read again and the entry goes into what is there.
// All that is kept is dropped when the extraction ends.
//
// Relative names have "/" between their parts, as
// QelZipExtractor::SafeRelativeName gives them. A part is written as the file
// system takes it (NameOnDisk); one that is nothing but dots and blanks is
// dropped from a folder's path, as the file system drops it.
class QelZipTarget {
public:
    struct Entry {
        std::string name;      // as on disk: the smallest by byte order when several meet
        bool several = false;  // more than one entry of the folder has its key
        bool madeHere = false;  // a file this extraction created
    };
    struct Folder {
        std::string local;   // its POSIX path
        bool known = false;  // entries holds all it holds: made here, or read
        std::unordered_map<std::string, Entry> entries;  // by key
    };

    // The name a part is written under: bytes that are no UTF-8 replaced by
    // U+FFFD, trailing dots and blanks dropped (empty for a part of nothing
    // else).
    static std::string NameOnDisk(const std::string& part);
    // Whether a Windows file (a folder when the name ends with "/") can have
    // that relative name: none of < > : " | ? * or a NUL (the colon
    // anywhere), no part longer on disk than a name can be (NAME_MAX bytes),
    // and a file's own name not empty on disk. "a/..." names the folder "a",
    // which no file can be written as. Other control characters and the
    // device names Windows reserves ("aux.c", "CON.txt") are written as they
    // stand.
    static bool CanName(const std::string& relative);

    // Starts an extraction into destination (a Windows path). destinationMade
    // tells that the caller has just made it for this extraction: it is then
    // known to hold nothing and is never read.
    void Begin(const std::string& destination, bool destinationMade);
    void End();

    const std::string& Destination() const { return destination_; }
    // The length of the destination's local path as mapped (with the
    // separator it ends with, if any).
    size_t DestinationLocalLength() const { return destinationLocalLength_; }

    // The folder of that relative name ("" for the destination), made with
    // its missing parents (the destination too); null when it is no folder
    // afterwards. The folder of the previous call is given again unread.
    Folder* FolderOf(const std::string& relative);
    // Opens the file of that name (one part) in the folder for writing from
    // its start: the folder's entry of that key when it holds one, else a new
    // file. A file this extraction created itself is replaced by a new one of
    // the same name instead (its data need not reach the disk first); any
    // other is written into, whatever it links to, when it is a file or a
    // device (never waiting: OpenFileStream, WinRegularFile.h). Null when it
    // cannot be opened; local receives the path it was opened by.
    std::FILE* OpenFile(Folder& folder, const std::string& name, std::string& local);

private:
    Folder* Top();
    Folder* MakeFolders(const std::string& relative, Folder* parent);
    // The folder of that name (as on disk) and key in the parent, made when
    // the parent holds no entry of that key; false when it is no folder.
    bool MakeFolder(Folder& parent, const std::string& name, const std::string& key, Folder& folder);
    // Reads what the folder holds (again), which makes it known.
    static void Read(Folder& folder);
    // The folder's entry of that key, read first when the folder is not
    // known; null when it holds none. name receives its name on disk: when
    // several entries meet, the one named exactly as written.
    static Entry* Find(Folder& folder, const std::string& key, const std::string& written, std::string& name);

    std::string destination_;
    size_t destinationLocalLength_ = 0;
    Folder top_;
    bool topThere_ = false;  // known to exist
    // Every folder below the destination met so far, by the keys of its
    // parts joined by "/": names that meet on the disk meet here, whatever
    // their order in the archive.
    std::unordered_map<std::string, Folder> folders_;
    std::string lastName_;  // the relative name of the previous FolderOf
    Folder* last_ = nullptr;
};

}  // namespace quelmarin
