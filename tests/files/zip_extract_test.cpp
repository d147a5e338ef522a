// Extraction of real archives made by ZipBuilder into temporary folders that
// the tests reach through the drive T:.

#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ZipBuilder.h"
#include "TempDir.h"
#include "common/files/QelFile.h"
#include "common/files/QelFile_zip.h"
#include "common/files/QelZipExtractor.h"
#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinDialogs.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinText.h"

namespace quelmarin {
namespace {

using testing::TempDir;
using testing::ZipBuilder;

bool IsDir(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ExistsAtAll(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

using testing::ReadAll;
int64_t ModifiedTime(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtime) : -1;
}

// Number of names in a folder, "." and ".." left out.
int CountEntries(const std::string& folder) {
    int count = 0;
    for (const auto& entry : platform::FindFiles(platform::FromPosixPath(folder), L"*")) {
        if (entry.name != L"." && entry.name != L"..") ++count;
    }
    return count;
}

// Every file below the folder (relative path, "/" separators) with its
// content; folders as "name/" with no content.
std::map<std::string, std::string> Tree(const std::string& folder, const std::string& prefix = "") {
    std::map<std::string, std::string> tree;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return tree;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "/" + name;
        if (IsDir(path)) {
            tree[prefix + name + "/"] = "";
            for (const auto& inner : Tree(path, prefix + name + "/")) tree.insert(inner);
        } else {
            tree[prefix + name] = ReadAll(path);
        }
    }
    ::closedir(dir);
    return tree;
}

class ZipExtractTest : public ::testing::Test {
protected:
    void SetUp() override { platform::SetDriveRoot(L'T', tmp.Path()); }
    void TearDown() override {
        platform::ResetDriveRoots();
        platform::ResetDialogs();
    }

    // Writes the archive as T:\<name> and returns it as a ZIP file.
    QelFile_zip Archive(const ZipBuilder& builder, const std::string& name = "a.zip") {
        builder.WriteTo(tmp.Sub(name));
        return QelFile_zip(QelFile(QelString("T:\\" + name)));
    }

    // The target T:\out\ (created unless told otherwise).
    QelFile Target(bool create = true) {
        if (create) ::mkdir(tmp.Sub("out").c_str(), 0755);
        return QelFile(QelString(L"T:\\out\\"));
    }

    std::string Out(const std::string& relative) const { return tmp.Sub("out/" + relative); }

    // Folders read to find a name below T:\out since the call log was last
    // cleared (this program records every call).
    size_t TargetReads() const {
        const std::wstring target = platform::FromPosixPath(tmp.Sub("out"));
        size_t reads = 0;
        for (const platform::Call& call : platform::CallLog::Calls(L"ReadFolder")) {
            if (platform::FromPosixPath(platform::WideToUtf8(call.detail)).compare(0, target.size(), target) == 0) {
                ++reads;
            }
        }
        return reads;
    }

    // The same reads by folder, relative to T:\out ("" for itself).
    std::map<std::string, int> ReadsByFolder() const {
        const std::string target = platform::WideToUtf8(platform::FromPosixPath(tmp.Sub("out")));
        std::map<std::string, int> reads;
        for (const platform::Call& call : platform::CallLog::Calls(L"ReadFolder")) {
            const std::string folder = platform::WideToUtf8(platform::FromPosixPath(platform::WideToUtf8(call.detail)));
            if (folder.compare(0, target.size(), target) != 0) continue;
            ++reads[folder.size() > target.size() ? folder.substr(target.size() + 1) : std::string()];
        }
        return reads;
    }

    TempDir tmp{"qelzip"};
};

// A build archive: one top folder with the application below it, a top-level
// file and an empty folder.
ZipBuilder BuildArchive() {
    ZipBuilder b;
    b.AddFolder("app/");
    b.AddFolder("app/bin/");
    b.AddFile("app/bin/app.dll", std::string(5000, 'x') + "dll", ZipBuilder::Method::Deflated).dosDateTime =
        ZipBuilder::DosDateTime(2023, 6, 15, 13, 45, 30);
    b.AddFile("app/text/msg.txt", "hello", ZipBuilder::Method::Stored);
    b.AddFile("readme.txt", "read me");
    b.AddFolder("app/empty/");
    return b;
}

TEST_F(ZipExtractTest, ExtractsBuildArchiveWithAndWithoutTopFolder) {
    struct Case {
        bool strip;
        std::string prefix;  // where the content of app/ lands
    };
    const Case cases[] = {{true, ""}, {false, "app/"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strip ? "stripped" : "plain");
        TempDir::RemoveTree(Out(""));
        const QelFile_zip zip = Archive(BuildArchive());
        const QelError result = zip.ExtractTo(Target(), c.strip);
        EXPECT_EQ(0, result.GetCode()) << result.GetMessage().GetUtf8();

        EXPECT_EQ(std::string(5000, 'x') + "dll", ReadAll(Out(c.prefix + "bin/app.dll")));
        EXPECT_EQ("hello", ReadAll(Out(c.prefix + "text/msg.txt")));
        EXPECT_EQ("read me", ReadAll(Out("readme.txt")));
        EXPECT_TRUE(IsDir(Out(c.prefix + "empty")));
        EXPECT_EQ(c.strip, !ExistsAtAll(Out("app")));
        // The stored time (local) becomes the modification time.
        EXPECT_EQ(ZipBuilder::DosDateTimeToLocalEpoch(ZipBuilder::DosDateTime(2023, 6, 15, 13, 45, 30)),
                  ModifiedTime(Out(c.prefix + "bin/app.dll")));
        EXPECT_EQ(ZipBuilder::DosDateTimeToLocalEpoch(ZipBuilder::DosDateTime(2024, 1, 31, 9, 5, 0)),
                  ModifiedTime(Out("readme.txt")));
    }
}

// Asked to, the extraction flushes every file it writes, as written (its
// time set first), and tells which; otherwise it flushes nothing.
TEST_F(ZipExtractTest, FlushesEachFileItWritesOnlyWhenAsked) {
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "asked" : "not asked");
        TempDir::RemoveTree(Out(""));
        const QelFile_zip zip = Archive(BuildArchive());
        platform::CallLog::Clear();
        platform::FlushedFiles flushed;
        const QelError result = zip.ExtractTo(Target(), true, asked ? &flushed : nullptr);
        EXPECT_EQ(0, result.GetCode()) << result.GetMessage().GetUtf8();

        std::vector<std::string> recorded;
        for (const platform::Call& call : platform::CallLog::Calls(L"FlushFileBuffers")) {
            recorded.push_back(platform::WideToUtf8(call.detail));
        }
        std::sort(recorded.begin(), recorded.end());
        const std::string out = platform::WideToUtf8(platform::FromPosixPath(Out("")));
        const std::vector<std::string> files = {"bin/app.dll", "readme.txt", "text/msg.txt"};
        std::vector<std::string> expected;
        if (asked) {
            for (const std::string& file : files) {
                std::string windows = file;
                std::replace(windows.begin(), windows.end(), '/', '\\');
                expected.push_back(out + windows);
            }
        }
        EXPECT_EQ(recorded, expected);
        EXPECT_EQ(flushed.size(), expected.size());
        for (const std::string& file : files) {
            struct stat st;
            ASSERT_EQ(::stat(Out(file).c_str(), &st), 0) << file;
            const platform::FileIdentity identity{static_cast<unsigned long long>(st.st_dev),
                                                  static_cast<unsigned long long>(st.st_ino)};
            EXPECT_EQ(flushed.count(identity), asked ? 1u : 0u) << file;
        }
        EXPECT_EQ(ZipBuilder::DosDateTimeToLocalEpoch(ZipBuilder::DosDateTime(2023, 6, 15, 13, 45, 30)),
                  ModifiedTime(Out("bin/app.dll")));
    }
}

// The flushing threads are the extraction's own: however it ends, they are
// joined and every file they held is closed before it returns.
TEST_F(ZipExtractTest, AFlushingExtractionThatFailsLeavesNoThreadOrHandle) {
    // Threads of this process, from its task list.
    const auto threads = [] {
        int count = 0;
        for (const auto& entry : platform::FindFiles(platform::FromPosixPath("/proc/self/task"), L"*")) {
            if (entry.name != L"." && entry.name != L"..") ++count;
        }
        return count;
    };
    ZipBuilder b;
    for (int i = 0; i < 300; ++i) b.AddFile("app/f" + std::to_string(i) + ".txt", "file " + std::to_string(i));
    b.AddFile("app/last.txt", "damaged").badCrc = true;
    const QelFile_zip zip = Archive(b);
    const int threadsBefore = threads();
    const int descriptorsBefore = CountEntries("/proc/self/fd");
    platform::FlushedFiles flushed;

    const QelError result = zip.ExtractTo(Target(), true, &flushed);

    EXPECT_EQ(1, result.GetCode());
    EXPECT_NE(result.GetMessage().GetUtf8().find("its data do not match its CRC"), std::string::npos)
        << result.GetMessage().GetUtf8();
    EXPECT_EQ(threads(), threadsBefore);
    EXPECT_EQ(CountEntries("/proc/self/fd"), descriptorsBefore);
    EXPECT_EQ(ReadAll(Out("f299.txt")), "file 299");
}

TEST_F(ZipExtractTest, BackslashNamesAreFoldersAndCutAtTheFirstBackslash) {
    ZipBuilder b;
    b.AddFile("top\\sub\\f.txt", "f");
    for (bool strip : {true, false}) {
        TempDir::RemoveTree(Out(""));
        ASSERT_EQ(0, Archive(b).ExtractTo(Target(), strip).GetCode());
        EXPECT_EQ("f", ReadAll(Out(strip ? "sub/f.txt" : "top/sub/f.txt")));
    }
}

TEST_F(ZipExtractTest, EmptyArchiveCreatesTheMissingTarget) {
    const QelFile_zip zip = Archive(ZipBuilder());
    ASSERT_FALSE(IsDir(Out("")));
    EXPECT_EQ(0, zip.ExtractTo(Target(false), true).GetCode());
    EXPECT_TRUE(IsDir(Out("")));
    EXPECT_EQ(0, CountEntries(Out("")));
}

TEST_F(ZipExtractTest, ExistingFileIsOverwrittenFromItsStart) {
    ZipBuilder b;
    b.AddFile("readme.txt", "new");
    Target();
    std::ofstream(Out("readme.txt")) << "old and much longer";
    EXPECT_EQ(0, Archive(b).ExtractTo(Target(), false).GetCode());
    EXPECT_EQ("new", ReadAll(Out("readme.txt")));
}

TEST_F(ZipExtractTest, EveryEntryIsWrittenOnceInArchiveOrder) {
    // Two entries of one name: the second's content wins, so it was written
    // and not the first one twice.
    ZipBuilder b;
    b.AddFile("dup.txt", "first");
    b.AddFile("dup.txt", "second");
    b.AddFile("DUP.TXT", "third");  // the same file where case is ignored
    EXPECT_EQ(0, Archive(b).ExtractTo(Target(), false).GetCode());
    EXPECT_EQ("third", ReadAll(Out("dup.txt")));
    EXPECT_EQ(1, CountEntries(Out("")));
}

TEST_F(ZipExtractTest, NamesMeetAsWindowsComparesThemInFoldersTheExtractionMakes) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;  // name, content ("/" at the end: folder)
        std::map<std::string, std::string> tree;                   // below the target
        std::string failure;                                       // empty: success
    };
    const Case cases[] = {
        {"letter case",
         {{"top/sub/dup.txt", "first"},
          {"top/sub/DUP.TXT", "second"},
          {"top/SUB/Other.txt", "o"},
          {"top/sub/deep/a.txt", "a"},
          {"top/Sub/DEEP/A.TXT", "A"}},
         {{"sub/", ""}, {"sub/dup.txt", "second"}, {"sub/Other.txt", "o"}, {"sub/deep/", ""}, {"sub/deep/a.txt", "A"}},
         ""},
        {"letter case at the top",
         {{"top/Read.me", "1"}, {"top/sub/x", "x"}, {"top/READ.ME", "2"}},
         {{"Read.me", "2"}, {"sub/", ""}, {"sub/x", "x"}},
         ""},
        {"letters beyond ASCII", {{"top/sub/\xC3\x84.txt", "1"}, {"top/sub/\xC3\xA4.txt", "2"}},
         {{"sub/", ""}, {"sub/\xC3\x84.txt", "2"}}, ""},
        {"trailing dot", {{"top/sub/file.", "1"}, {"top/sub/file", "2"}}, {{"sub/", ""}, {"sub/file", "2"}}, ""},
        {"trailing dot and blank, then another case",
         {{"top/sub/0", "0"}, {"top/sub/file. ", "1"}, {"top/sub/FILE", "2"}},
         {{"sub/", ""}, {"sub/0", "0"}, {"sub/file", "2"}}, ""},
        {"folder with a trailing dot, then without",
         {{"top/sub/new./a", "a"}, {"top/sub/NEW/b", "b"}, {"top/sub/new/a", "A"}},
         {{"sub/", ""}, {"sub/new/", ""}, {"sub/new/a", "A"}, {"sub/new/b", "b"}}, ""},
        {"parts of dots only are no parts", {{"top/sub/0", "0"}, {"top/sub/.../x", "1"}, {"top/SUB/X", "2"}},
         {{"sub/", ""}, {"sub/0", "0"}, {"sub/x", "2"}}, ""},
        {"folders beyond ASCII", {{"top/sub/\xC3\xA4/x", "1"}, {"top/sub/\xC3\x84/X", "2"}, {"top/sub/\xC3\x84/y", "y"}},
         {{"sub/", ""}, {"sub/\xC3\xA4/", ""}, {"sub/\xC3\xA4/x", "2"}, {"sub/\xC3\xA4/y", "y"}}, ""},
        {"bytes that are no UTF-8", {{"top/sub/\xFF.txt", "1"}, {"top/sub/\xFE.txt", "2"}},
         {{"sub/", ""}, {"sub/\xEF\xBF\xBD.txt", "2"}}, ""},
        {"file named like a folder entry", {{"top/sub/0", "0"}, {"top/sub/Folder/", ""}, {"top/sub/folder", "x"}},
         {{"sub/", ""}, {"sub/0", "0"}, {"sub/Folder/", ""}}, "Error creating file 'T:\\out\\sub\\folder'"},
        {"file named like a folder made on the way",
         {{"top/sub/0", "0"}, {"top/sub/new/deeper/f.txt", "f"}, {"top/sub/NEW", "x"}},
         {{"sub/", ""}, {"sub/0", "0"}, {"sub/new/", ""}, {"sub/new/deeper/", ""}, {"sub/new/deeper/f.txt", "f"}},
         "Error creating file 'T:\\out\\sub\\NEW'"},
    };
    for (const Case& c : cases) {
        ZipBuilder b;
        for (const auto& entry : c.entries) {
            if (entry.first.back() == '/') {
                b.AddFolder(entry.first);
            } else {
                b.AddFile(entry.first, entry.second);
            }
        }
        // Into folders the extraction makes, and into folders already there:
        // the outcome is the same.
        for (bool folderThere : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (folderThere ? ", folder already there" : ", folder made"));
            TempDir::RemoveTree(Out(""));
            const QelFile target = Target();
            if (folderThere) ::mkdir(Out("sub").c_str(), 0755);
            const QelError result = Archive(b).ExtractTo(target, true);
            EXPECT_EQ(c.failure.empty() ? 0 : 1, result.GetCode());
            EXPECT_EQ(c.failure, result.GetMessage().GetUtf8());
            EXPECT_EQ(c.tree, Tree(Out("")));
        }
    }
}

// Into a target that the extraction makes, new names are written without
// reading a folder. A target that was there already is read once, so a name
// that exists in it in another letter case is written into, never beside.
TEST_F(ZipExtractTest, ReadsNoFolderOnlyForNamesInFoldersItMade) {
    ZipBuilder b;
    b.AddFile("top/a.txt", "a");
    b.AddFile("top/CONFIG.XML", "ours");
    b.AddFolder("top/sub/");
    for (int i = 0; i < 20; ++i) b.AddFile("top/sub/deeper/f" + std::to_string(i) + ".txt", "f");
    // More folders than the extraction keeps in mind at a time.
    for (int i = 0; i < 1100; ++i) b.AddFile("top/many/d" + std::to_string(i) + "/f.txt", "f");
    const size_t entries = 24 + 1 + 2 * 1100;
    const QelFile_zip zip = Archive(b);
    ASSERT_TRUE(platform::CallLog::Enabled());

    platform::CallLog::Clear();
    ASSERT_EQ(0, zip.ExtractTo(Target(false), true).GetCode());
    EXPECT_EQ(0u, TargetReads());
    EXPECT_EQ(entries, Tree(Out("")).size());

    for (bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "empty target there" : "target holding a name in another case");
        TempDir::RemoveTree(Out(""));
        const QelFile existing = Target();
        if (!empty) std::ofstream(Out("Config.xml")) << "theirs";
        platform::CallLog::Clear();
        ASSERT_EQ(0, zip.ExtractTo(existing, true).GetCode());
        EXPECT_EQ(1u, TargetReads());
        EXPECT_EQ("ours", ReadAll(Out(empty ? "CONFIG.XML" : "Config.xml")));
        EXPECT_EQ(entries, Tree(Out("")).size());
    }
}

// What the extraction knows of the folders it made holds for each folder and
// each name: an unusual name costs at most a read of its own folder, and the
// names after it are written unread again, in whatever order the folders come.
TEST_F(ZipExtractTest, UnusualNamesAndFolderOrderCostNoReadsForTheOtherNames) {
    struct Case {
        const char* what;
        std::vector<std::string> first;  // then plain names in sub/ and in two more folders
        size_t reads;                    // at most
    };
    const Case cases[] = {
        {"a name beyond ASCII", {"top/sub/\xC3\xA9.txt"}, 1},
        {"a name ending in a dot", {"top/sub/notes."}, 1},
        {"a name ending in a blank", {"top/sub/notes "}, 1},
        {"a control character", {"top/sub/a\x01" "b"}, 1},
        {"a folder ending in a dot", {"top/sub./x.txt"}, 1},
        {"a folder beyond ASCII", {"top/\xC3\xBC" "ber/x.txt"}, 1},
        {"a name written again in another case", {"top/sub/Same.txt", "top/sub/SAME.TXT"}, 1},
        {"several of them", {"top/sub/\xC3\xA9.txt", "top/sub/a.", "top/sub/b ", "top/sub/\xC3\x89.TXT"}, 4},
    };
    const std::string folders[] = {"sub", "a", "b"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZipBuilder b;
        for (const std::string& name : c.first) b.AddFile(name, "first");
        for (int i = 0; i < 300; ++i) b.AddFile("top/" + folders[i % 3] + "/f" + std::to_string(i), "f");
        TempDir::RemoveTree(Out(""));
        platform::CallLog::Clear();
        const QelError result = Archive(b).ExtractTo(Target(false), true);
        ASSERT_EQ(0, result.GetCode()) << result.GetMessage().GetUtf8();
        EXPECT_GE(c.reads, TargetReads());
        EXPECT_EQ(100, CountEntries(Out("a")));
        EXPECT_EQ("f", ReadAll(Out("sub/f297")));
    }

    // More folders than an extraction could once keep in mind, their files
    // interleaved: every folder comes back after all the others.
    ZipBuilder b;
    for (int file = 0; file < 3; ++file) {
        for (int folder = 0; folder < 1100; ++folder) {
            b.AddFile("top/d" + std::to_string(folder) + "/f" + std::to_string(file), std::to_string(folder));
        }
    }
    TempDir::RemoveTree(Out(""));
    platform::CallLog::Clear();
    ASSERT_EQ(0, Archive(b).ExtractTo(Target(false), true).GetCode());
    EXPECT_EQ(0u, TargetReads());
    EXPECT_EQ(1100u * 4, Tree(Out("")).size());
    EXPECT_EQ("1099", ReadAll(Out("d1099/f2")));
}

// Whatever the names, an extraction reads each folder at most once: one it
// makes never, one that was there when the first name goes into it. Every
// name still meets the one it meets on the disk.
TEST_F(ZipExtractTest, ReadsEachFolderAtMostOnceWhateverTheNames) {
    struct Case {
        const char* what;
        std::string (*name)(int i, bool twin);  // the i-th name, or its twin
        bool twins;                             // the archive holds the twins after all the names
        bool there;                             // T:\out exists before, holding "sub/F7.TXT"
        std::map<std::string, int> reads;       // by folder below T:\out
        std::string folder;                     // where the names land
        std::string seven;                      // the file that the 7th name and its twin land in
    };
    const Case cases[] = {
        {"names ending in a dot", [](int i, bool) { return "top/sub/f" + std::to_string(i) + ".txt."; }, false,
         false, {}, "sub", "f7.txt"},
        {"names, then their upper-case twins",
         [](int i, bool twin) {
             return (twin ? "top/SUB/F" : "top/sub/f") + std::to_string(i) + (twin ? ".TXT" : ".txt");
         },
         true, false, {}, "sub", "f7.txt"},
        {"names ending in blanks, then without",
         [](int i, bool twin) { return "top/sub/f" + std::to_string(i) + (twin ? ".txt" : ".txt  "); }, true, false, {},
         "sub", "f7.txt"},
        {"names into an existing target", [](int i, bool) { return "top/f" + std::to_string(i) + ".txt"; }, false,
         true, {{"", 1}}, "", "f7.txt"},
        {"names and twins into an existing folder holding one of them",
         [](int i, bool twin) { return (twin ? "top/Sub/F" : "top/sub/f") + std::to_string(i) + ".txt"; }, true, true,
         {{"", 1}, {"sub", 1}}, "sub", "F7.TXT"},
    };
    const int count = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZipBuilder b;
        for (int i = 0; i < count; ++i) b.AddFile(c.name(i, false), "first " + std::to_string(i));
        for (int i = 0; c.twins && i < count; ++i) b.AddFile(c.name(i, true), "twin " + std::to_string(i));
        const QelFile_zip zip = Archive(b);
        TempDir::RemoveTree(Out(""));
        if (c.there) {
            ::mkdir(Out("").c_str(), 0755);
            ::mkdir(Out("sub").c_str(), 0755);
            std::ofstream(Out("sub/F7.TXT")) << "theirs";
        }
        platform::CallLog::Clear();
        const QelError result = zip.ExtractTo(Target(false), true);
        ASSERT_EQ(0, result.GetCode()) << result.GetMessage().GetUtf8();
        EXPECT_EQ(c.reads, ReadsByFolder());
        const std::string in = c.folder.empty() ? "" : c.folder + "/";
        const std::string last = c.twins ? "twin " : "first ";
        EXPECT_EQ(last + "7", ReadAll(Out(in + c.seven)));
        EXPECT_EQ(last + "199", ReadAll(Out(in + "f199.txt")));
        EXPECT_EQ(count + (c.there && c.folder.empty() ? 1 : 0), CountEntries(Out(c.folder)));
    }
}

// A folder written by other means may hold entries that Windows would take
// for one: a name goes into the entry named exactly so, else into the
// smallest of them by byte order, as every look-up of the platform does.
TEST_F(ZipExtractTest, NamesMeetingSeveralEntriesGoWhereTheLookUpFindsThem) {
    Target();
    std::ofstream(Out("a.txt")) << "1";
    std::ofstream(Out("A.TXT")) << "2";
    ZipBuilder b;
    b.AddFile("top/a.txt", "exact");
    b.AddFile("top/A.txt", "other case");
    ASSERT_EQ(0, Archive(b).ExtractTo(Target(), true).GetCode());
    const std::map<std::string, std::string> tree = {{"a.txt", "exact"}, {"A.TXT", "other case"}};
    EXPECT_EQ(tree, Tree(Out("")));
}

// Names are created exclusively: a file or folder that appeared where the
// extraction knew of none (here in a target said to be freshly made) is
// found and written into, never emptied unseen or doubled.
TEST_F(ZipExtractTest, NamesMadeMeanwhileAreWrittenIntoNotBeside) {
    using Entries = std::vector<std::pair<std::string, std::string>>;
    const Entries orders[] = {
        {{"a.txt", "ours"}, {"A.TXT", "ours again"}, {"sub/b.txt", "b"}},
        {{"sub/b.txt", "b"}, {"a.txt", "ours"}, {"A.TXT", "ours again"}},
    };
    for (const Entries& entries : orders) {
        SCOPED_TRACE("first " + entries[0].first);
        TempDir::RemoveTree(Out(""));
        Target();
        std::ofstream(Out("a.txt")) << "theirs";
        ::mkdir(Out("sub").c_str(), 0755);
        std::ofstream(Out("sub/keep.txt")) << "keep";
        ZipBuilder b;
        for (const auto& entry : entries) b.AddFile(entry.first, entry.second);
        b.WriteTo(tmp.Sub("made.zip"));
        QelZipExtractor extractor("T:\\made.zip");
        platform::CallLog::Clear();
        EXPECT_TRUE(extractor.ExtractAll("T:\\out\\", true));
        const std::map<std::string, std::string> tree = {
            {"a.txt", "ours again"}, {"sub/", ""}, {"sub/keep.txt", "keep"}, {"sub/b.txt", "b"}};
        EXPECT_EQ(tree, Tree(Out("")));
        const std::map<std::string, int> reads = {{"", 1}, {"sub", 1}};
        EXPECT_EQ(reads, ReadsByFolder());
    }
}

// A FIFO where an entry goes is refused at once, whatever the case of the
// entry's name; nothing is written into it. (The test holds its reading end
// open, so that a wrong open would write rather than wait.)
TEST_F(ZipExtractTest, AFifoWhereAnEntryGoesIsRefusedAtOnce) {
    for (const std::string name : {"a.txt", "A.TXT"}) {
        SCOPED_TRACE(name);
        TempDir::RemoveTree(Out(""));
        const QelFile target = Target();
        if (::mkfifo(Out("a.txt").c_str(), 0600) != 0) GTEST_SKIP() << "no FIFO can be made here";
        const int reader = ::open(Out("a.txt").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_LE(0, reader);
        ZipBuilder b;
        b.AddFile("top/" + name, "data");
        const QelError result = Archive(b).ExtractTo(target, true);
        char byte = 0;
        const ssize_t read = ::read(reader, &byte, 1);
        ::close(reader);
        EXPECT_EQ("Error creating file 'T:\\out\\" + name + "'", result.GetMessage().GetUtf8());
        EXPECT_GE(0, read) << "the entry was written into the FIFO";
    }
}

// A name that no Windows file can have is refused with the message its
// creation fails with, before anything is written.
// Folders "d/d/.../" longer than any path can be.
std::string LongPath() {
    std::string path;
    while (path.size() < PATH_MAX) path += "d/";
    return path;
}

std::string Backslashed(std::string path) {
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

TEST_F(ZipExtractTest, NamesNoWindowsFileCanHaveAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        std::string name;
        std::string message;
    };
    const Case cases[] = {
        {"bad?.txt", "Error creating file 'T:\\out\\bad?.txt'"},
        {"a<b.txt", "Error creating file 'T:\\out\\a<b.txt'"},
        {"c>d", "Error creating file 'T:\\out\\c>d'"},
        {"e|f", "Error creating file 'T:\\out\\e|f'"},
        {"g*", "Error creating file 'T:\\out\\g*'"},
        {"say\"hi\"", "Error creating file 'T:\\out\\say\"hi\"'"},
        {"c/con:x", "Error creating file 'T:\\out\\c\\con:x'"},
        {"sub/x:y/z.txt", "Error creating file 'T:\\out\\sub\\x:y\\z.txt'"},
        {"a/...", "Error creating file 'T:\\out\\a\\...'"},
        {"b/.. .", "Error creating file 'T:\\out\\b\\.. .'"},
        {". .", "Error creating file 'T:\\out\\. .'"},
        {"dir?/", "Error creating folder 'T:\\out\\dir?'"},
        {"p/q:r/", "Error creating folder 'T:\\out\\p\\q:r'"},
        // A name longer than a file system takes, and a path longer than any
        // path can be, are refused before anything is written too.
        {std::string(300, 'n'), "Error creating file 'T:\\out\\" + std::string(300, 'n') + "'"},
        {"x/" + std::string(300, 'n') + "/y.txt",
         "Error creating file 'T:\\out\\x\\" + std::string(300, 'n') + "\\y.txt'"},
        {LongPath() + "f.txt",
         "Error creating file 'T:\\out\\" + Backslashed(LongPath()) + "f.txt': the path is too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("entry '" + c.name.substr(0, 60) + "'");
        TempDir::RemoveTree(Out(""));
        ZipBuilder b;
        b.AddFile("good.txt", "good");
        if (c.name.back() == '/') {
            b.AddFolder(c.name);
        } else {
            b.AddFile(c.name, "bad");
        }
        const QelError result = Archive(b).ExtractTo(Target(), false);
        EXPECT_EQ(1, result.GetCode());
        EXPECT_EQ(c.message, result.GetMessage().GetUtf8());
        EXPECT_EQ(0, CountEntries(Out(""))) << "nothing is written";
    }
}

// "d/" levels times, as a relative path.
std::string Chain(int levels) {
    std::string path;
    for (int i = 0; i < levels; ++i) path += "d/";
    return path;
}

// A tree the flush of a build could not take (more than 255 folders below
// the destination) is refused before anything is written, with the reason;
// what counts is where the name lands below the destination.
TEST_F(ZipExtractTest, NamesDeeperThanAFlushTakesAreRefusedBeforeAnythingIsWritten) {
    const std::string deep = ": it lies 256 folders deep, more than the 255 supported";
    struct Case {
        const char* what;
        std::string name;     // as stored
        bool strip;
        std::string lands;    // relative to the target when it is extracted
        std::string message;  // else the refusal
    };
    const Case cases[] = {
        {"255 levels", Chain(255) + "f.txt", false, Chain(255) + "f.txt", ""},
        {"256 levels", Chain(256) + "f.txt", false, "",
         "Error creating file 'T:\\out\\" + Backslashed(Chain(256)) + "f.txt'" + deep},
        {"300 levels", Chain(300) + "f.txt", false, "",
         "Error creating file 'T:\\out\\" + Backslashed(Chain(300)) +
             "f.txt': it lies 300 folders deep, more than the 255 supported"},
        // The dropped top folder is no level below the target.
        {"255 levels below a dropped top folder", "top/" + Chain(255) + "f.txt", true, Chain(255) + "f.txt", ""},
        {"256 levels below a dropped top folder", "top/" + Chain(256) + "f.txt", true, "",
         "Error creating file 'T:\\out\\" + Backslashed(Chain(256)) + "f.txt'" + deep},
        {"300 levels below a dropped top folder", "top/" + Chain(300) + "f.txt", true, "",
         "Error creating file 'T:\\out\\" + Backslashed(Chain(300)) +
             "f.txt': it lies 300 folders deep, more than the 255 supported"},
        // Kept, the top folder is one.
        {"255 levels below a kept top folder", "top/" + Chain(255) + "f.txt", false, "",
         "Error creating file 'T:\\out\\top\\" + Backslashed(Chain(255)) + "f.txt'" + deep},
        // A build's version folder is written as a level (it is moved up
        // only once the extraction is done).
        {"a version folder below a dropped top folder", "top/v1.4.0.12/" + Chain(255) + "f.txt", true, "",
         "Error creating file 'T:\\out\\v1.4.0.12\\" + Backslashed(Chain(255)) + "f.txt'" + deep},
        // A folder entry counts itself.
        {"a folder entry 255 levels down", Chain(255), false, Chain(255), ""},
        {"a folder entry 256 levels down", Chain(256), false, "",
         "Error creating folder 'T:\\out\\" + Backslashed(Chain(255)) + "d'" + deep},
        // A part of nothing but dots and blanks is no folder on the disk.
        {"a dropped part among 256", Chain(128) + "... /" + Chain(127) + "f.txt", false, Chain(255) + "f.txt", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir::RemoveTree(Out(""));
        ZipBuilder b;
        b.AddFile(c.strip ? "top/good.txt" : "good.txt", "good");
        if (c.name.back() == '/') {
            b.AddFolder(c.name);
        } else {
            b.AddFile(c.name, "deep");
        }
        const QelError result = Archive(b).ExtractTo(Target(), c.strip);
        if (c.message.empty()) {
            EXPECT_FALSE(result.IsError()) << result.GetMessage().GetUtf8();
            EXPECT_EQ("good", ReadAll(Out("good.txt")));
            if (c.lands.back() == '/') {
                EXPECT_TRUE(IsDir(Out(c.lands)));
            } else {
                EXPECT_EQ("deep", ReadAll(Out(c.lands)));
            }
        } else {
            EXPECT_EQ(1, result.GetCode());
            EXPECT_EQ(c.message, result.GetMessage().GetUtf8());
            EXPECT_EQ(0, CountEntries(Out(""))) << "nothing is written";
        }
    }
}

TEST_F(ZipExtractTest, NamesThatOnlyLookHostileStayInside) {
    struct Case {
        std::string name;
        bool strip;
        std::string lands;  // relative to the target
    };
    const Case cases[] = {
        {"../x", true, "x"},  // the top folder is dropped first
        {"C:\\x", true, "x"},
        {"a..b/c", false, "a..b/c"},
        {"..a", false, "..a"},
        {"a/./b", false, "a/b"},
        {"x:y/z", true, "z"},
        // A leading separator is not a root, and empty parts are no parts.
        {"/abs", false, "abs"},
        {"/abs", true, "abs"},
        {"\\abs", true, "abs"},
        {"\\\\server\\share\\x", false, "server/share/x"},
        {"top//x", true, "x"},
        {"top//x", false, "top/x"},
        {"a//b///c", false, "a/b/c"},
        {"top/./sub//f", true, "sub/f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("entry '" + c.name + "'" + (c.strip ? " stripped" : ""));
        TempDir::RemoveTree(Out(""));
        ZipBuilder b;
        b.AddFile(c.name, "content");
        const QelError result = Archive(b).ExtractTo(Target(), c.strip);
        EXPECT_EQ(0, result.GetCode()) << result.GetMessage().GetUtf8();
        EXPECT_EQ("content", ReadAll(Out(c.lands)));
        EXPECT_FALSE(ExistsAtAll(tmp.Sub("abs")));
        EXPECT_FALSE(ExistsAtAll(tmp.Sub("x")));
    }
}

TEST_F(ZipExtractTest, DamagedArchivesFailWithTheirReason) {
    struct Case {
        const char* what;
        void (*damage)(ZipBuilder::Entry&);
        const char* reason;  // the whole message
    };
    const std::string damaged = "Internal file 'second.txt' in zip is damaged: ";
    const Case cases[] = {
        {"deflated, wrong CRC", [](ZipBuilder::Entry& e) { e.badCrc = true; }, "its data do not match its CRC"},
        {"stored, wrong CRC",
         [](ZipBuilder::Entry& e) {
             e.method = ZipBuilder::Method::Stored;
             e.badCrc = true;
         },
         "its data do not match its CRC"},
        {"deflated, broken data", [](ZipBuilder::Entry& e) { e.brokenData = true; },
         "its compressed data cannot be unpacked"},
        {"stored, flipped byte",
         [](ZipBuilder::Entry& e) {
             e.method = ZipBuilder::Method::Stored;
             e.brokenData = true;
         },
         "its data do not match its CRC"},
        {"data end before the announced size", [](ZipBuilder::Entry& e) { e.declaredSize = 100000; },
         "its data do not match its size"},
        {"data longer than the announced size", [](ZipBuilder::Entry& e) { e.declaredSize = 10; },
         "its data do not match its CRC"},
        {"compressed data cut short", [](ZipBuilder::Entry& e) { e.declaredCompressedSize = 5; },
         "its compressed data cannot be unpacked"},
        // A ZIP64 size field 4 GiB too large: the data would run on past the
        // end of the file, which is a fault of the archive, not of the disk.
        {"stored, sizes 4 GiB too large",
         [](ZipBuilder::Entry& e) {
             e.method = ZipBuilder::Method::Stored;
             e.zip64 = true;
             e.declaredSize = e.declaredCompressedSize = 3004 + (int64_t{1} << 32);
         },
         "its data run past the end of the archive"},
        {"deflated, sizes 4 GiB too large",
         [](ZipBuilder::Entry& e) {
             e.zip64 = true;
             e.declaredSize = 3004 + (int64_t{1} << 32);
             e.declaredCompressedSize = 20 + (int64_t{1} << 32);
         },
         "its data run past the end of the archive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir::RemoveTree(Out(""));
        ZipBuilder b;
        b.AddFile("first.txt", "intact");
        c.damage(b.AddFile("second.txt", std::string(3000, 'q') + "tail"));
        b.AddFile("third.txt", "never reached");
        const QelError result = Archive(b).ExtractTo(Target(), false);
        EXPECT_EQ(1, result.GetCode());
        EXPECT_EQ(damaged + c.reason, result.GetMessage().GetUtf8());
        EXPECT_EQ("intact", ReadAll(Out("first.txt")));
        EXPECT_FALSE(ExistsAtAll(Out("second.txt"))) << "a damaged file is not left behind";
        EXPECT_FALSE(ExistsAtAll(Out("third.txt")));
    }
}

TEST_F(ZipExtractTest, EntriesTheReaderCannotUnpackAreNamedAsSuch) {
    struct Case {
        int method;
        uint16_t flags;
        const char* reason;
    };
    const Case cases[] = {
        {12, 0, "Internal file 'top/b.bin' in zip uses compression method 12 (bzip2), which is not supported"},
        {14, 0, "Internal file 'top/b.bin' in zip uses compression method 14 (LZMA), which is not supported"},
        {77, 0, "Internal file 'top/b.bin' in zip uses compression method 77, which is not supported"},
        {-1, 1, "Internal file 'top/b.bin' in zip is encrypted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        TempDir::RemoveTree(Out(""));
        ZipBuilder b;
        b.AddFile("top/a.txt", "before");
        ZipBuilder::Entry& e = b.AddFile("top/b.bin", std::string(2000, 'b'), ZipBuilder::Method::Stored);
        e.rawMethod = c.method;
        e.flags = c.flags;
        const QelError result = Archive(b).ExtractTo(Target(), true);
        EXPECT_EQ(1, result.GetCode());
        EXPECT_EQ(c.reason, result.GetMessage().GetUtf8());
        EXPECT_EQ("before", ReadAll(Out("a.txt")));
        EXPECT_FALSE(ExistsAtAll(Out("b.bin")));
    }
}

TEST_F(ZipExtractTest, BytesAfterTheEndRecordAreAccepted) {
    const std::string tails[] = {std::string(16, '\0'), "trailing text", std::string(4000, 'z')};
    for (const std::string& tail : tails) {
        SCOPED_TRACE(std::to_string(tail.size()) + " bytes after the end");
        TempDir::RemoveTree(Out(""));
        ZipBuilder::WriteFile(tmp.Sub("tail.zip"), BuildArchive().Bytes() + tail);
        const QelError result = QelFile_zip(QelFile(QelString(L"T:\\tail.zip"))).ExtractTo(Target(), true);
        EXPECT_EQ(0, result.GetCode()) << result.GetMessage().GetUtf8();
        EXPECT_EQ(std::string(5000, 'x') + "dll", ReadAll(Out("bin/app.dll")));
        EXPECT_EQ("hello", ReadAll(Out("text/msg.txt")));
    }
    // The reader looks for the end record only in the last 64 KiB.
    ZipBuilder::WriteFile(tmp.Sub("far.zip"), BuildArchive().Bytes() + std::string(70000, 'z'));
    EXPECT_EQ("Error loading zip file!",
              QelFile_zip(QelFile(QelString(L"T:\\far.zip"))).ExtractTo(Target(), true).GetMessage().GetUtf8());

    // An archive without entries, followed by bytes, is still empty.
    TempDir::RemoveTree(Out(""));
    ZipBuilder::WriteFile(tmp.Sub("empty.zip"), ZipBuilder().Bytes() + std::string(16, '\0'));
    EXPECT_EQ(0, QelFile_zip(QelFile(QelString(L"T:\\empty.zip"))).ExtractTo(Target(), true).GetCode());
    EXPECT_EQ(0, CountEntries(Out("")));
}

TEST_F(ZipExtractTest, TruncatedOrForeignArchivesFail) {
    ZipBuilder b;
    b.AddFile("top/a.txt", std::string(4000, 'a'));
    b.AddFile("top/b.txt", "b");
    const std::string whole = b.Bytes();
    const size_t keep[] = {0, 10, whole.size() / 2, whole.size() - 30, whole.size() - 1};
    for (size_t k : keep) {
        SCOPED_TRACE("kept " + std::to_string(k) + " of " + std::to_string(whole.size()));
        b.WriteTruncatedTo(tmp.Sub("cut.zip"), k);
        const QelError result = QelFile_zip(QelFile(QelString(L"T:\\cut.zip"))).ExtractTo(Target(), true);
        EXPECT_EQ(1, result.GetCode());
        EXPECT_EQ("Error loading zip file!", result.GetMessage().GetUtf8());
    }
    // An archive whose central directory promises more data than the file
    // holds: the entry's data are cut off.
    std::string cut = whole;
    cut.erase(40, 3000);
    ZipBuilder::WriteFile(tmp.Sub("short.zip"), cut);
    EXPECT_EQ(1, QelFile_zip(QelFile(QelString(L"T:\\short.zip"))).ExtractTo(Target(), true).GetCode());

    // The archive opens, but one entry's own header was overwritten.
    std::string header = whole;
    header[header.find("top/b.txt") - 30] = 'X';  // the first copy of the name is in that header
    ZipBuilder::WriteFile(tmp.Sub("header.zip"), header);
    const QelError broken = QelFile_zip(QelFile(QelString(L"T:\\header.zip"))).ExtractTo(Target(), true);
    EXPECT_EQ("Internal file 'top/b.txt' in zip is damaged: its header cannot be read", broken.GetMessage().GetUtf8());
    EXPECT_EQ(std::string(4000, 'a'), ReadAll(Out("a.txt")));

    ZipBuilder::WriteFile(tmp.Sub("text.zip"), "just some text\r\n");
    EXPECT_EQ(1, QelFile_zip(QelFile(QelString(L"T:\\text.zip"))).ExtractTo(Target(), true).GetCode());
}

TEST_F(ZipExtractTest, OutputThatCannotBeWrittenFailsWithTheWindowsPath) {
    struct Case {
        const char* what;
        std::vector<std::string> names;  // the last one cannot be written
        void (*prepare)(const std::string& out);
        std::string reason;
    };
    const Case cases[] = {
        {"a folder stands where the file goes", {"top/taken.txt"},
         [](const std::string& out) { ::mkdir((out + "/taken.txt").c_str(), 0755); },
         "Error creating file 'T:\\out\\taken.txt'"},
        {"a file stands where a folder is needed", {"top/a", "top/a/b.txt"}, [](const std::string&) {},
         "Error creating file 'T:\\out\\a\\b.txt'"},
        {"a file stands where a folder entry goes", {"top/f", "top\\f\\"}, [](const std::string&) {},
         "Error creating folder 'T:\\out\\f'"},
        {"a character Windows refuses in names", {"top/sub/bad?.txt"}, [](const std::string&) {},
         "Error creating file 'T:\\out\\sub\\bad?.txt'"},
        {"a name longer than the file system takes", {"top/" + std::string(300, 'n')}, [](const std::string&) {},
         "Error creating file 'T:\\out\\" + std::string(300, 'n') + "'"},
        // The disk refuses the data: a failure of the output, not of the archive.
        {"the disk is full", {"top/full.bin"},
         [](const std::string& out) { ASSERT_EQ(0, ::symlink("/dev/full", (out + "/full.bin").c_str())); },
         "Error writing file 'T:\\out\\full.bin'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir::RemoveTree(Out(""));
        const QelFile target = Target();
        c.prepare(Out(""));
        ZipBuilder b;
        for (const std::string& name : c.names) {
            if (name.back() == '/' || name.back() == '\\') {
                b.AddFolder(name);
            } else {
                b.AddFile(name, std::string(20000, 'd'));
            }
        }
        const QelError result = Archive(b).ExtractTo(target, true);
        EXPECT_EQ(1, result.GetCode());
        EXPECT_EQ(c.reason, result.GetMessage().GetUtf8());
    }
}

TEST_F(ZipExtractTest, LongEntryNamesWork) {
    std::string deep = "top/";
    for (int i = 0; i < 40; ++i) deep += "folder" + std::to_string(i) + "/";
    deep += "file.txt";  // about 350 bytes
    const std::string longest = std::string(250, 'L') + ".txt";  // one 254-byte name
    ZipBuilder b;
    b.AddFile(deep, "deep");
    b.AddFile("top/" + longest, "long");
    ASSERT_GT(deep.size(), 256u);
    const QelError result = Archive(b).ExtractTo(Target(), true);
    EXPECT_EQ(0, result.GetCode()) << result.GetMessage().GetUtf8();
    EXPECT_EQ("deep", ReadAll(Out(deep.substr(4))));
    EXPECT_EQ("long", ReadAll(Out(longest)));

    // A name beyond what any path can hold fails cleanly.
    std::string huge;
    while (huge.size() < 60000) huge += "d/";
    ZipBuilder h;
    h.AddFile(huge + "x.txt", "x");
    TempDir::RemoveTree(Out(""));
    EXPECT_EQ(1, Archive(h).ExtractTo(Target(), false).GetCode());
}

TEST_F(ZipExtractTest, LargeEntryIsStreamed) {
    // 48 MB of one byte compress to a few kilobytes; extracting them must not
    // hold the entry in memory.
    const uint64_t size = 48ull * 1024 * 1024;
    ZipBuilder b;
    b.AddRepeated("big.bin", 'z', size);
    const QelFile_zip zip = Archive(b);
    struct rusage before;
    ::getrusage(RUSAGE_SELF, &before);
    const QelError result = zip.ExtractTo(Target(), false);
    struct rusage after;
    ::getrusage(RUSAGE_SELF, &after);
    EXPECT_EQ(0, result.GetCode()) << result.GetMessage().GetUtf8();
    struct stat st;
    ASSERT_EQ(0, ::stat(Out("big.bin").c_str(), &st));
    EXPECT_EQ(size, static_cast<uint64_t>(st.st_size));
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 * 1024) << "peak memory grew by that many kilobytes";
}

TEST_F(ZipExtractTest, ArgumentsAreCheckedFirst) {
    ZipBuilder b;
    b.AddFile("a.txt", "a");
    const QelFile_zip zip = Archive(b);

    // Not a zip path, or no such archive: 3.
    EXPECT_EQ(3, QelFile_zip(QelFile(QelString(L"T:\\a.txt"))).ExtractTo(Target(), false).GetCode());
    EXPECT_EQ(3, QelFile_zip(QelFile(QelString(L"T:\\missing.zip"))).ExtractTo(Target(), false).GetCode());
    EXPECT_EQ(3, QelFile_zip().ExtractTo(Target(), false).GetCode());

    // A target whose folder cannot be made: 15.
    std::ofstream(tmp.Sub("blocker")) << "file";
    EXPECT_EQ(15, zip.ExtractTo(QelFile(QelString(L"T:\\blocker\\")), false).GetCode());
    // A missing folder parsed without its trailing separator is a base name:
    // only its parent is made, so the folder is still missing.
    EXPECT_EQ(15, zip.ExtractTo(QelFile(QelString(L"T:\\fresh\\sub")), false).GetCode());
    EXPECT_TRUE(IsDir(tmp.Sub("fresh")));
    EXPECT_FALSE(ExistsAtAll(tmp.Sub("fresh/sub")));
    // Parsed while it exists, the same text names the folder.
    EXPECT_EQ(0, zip.ExtractTo(QelFile(QelString(L"T:\\fresh")), false).GetCode());
    EXPECT_EQ("a", ReadAll(tmp.Sub("fresh/a.txt")));
}

TEST_F(ZipExtractTest, ListsEntriesWithTheirTimes) {
    ZipBuilder b;
    b.AddFolder("app/");
    b.AddFile("app/a.txt", std::string(1000, 'a')).dosDateTime = ZipBuilder::DosDateTime(2022, 12, 24, 18, 30, 58);
    b.WriteTo(tmp.Sub("list.zip"));
    QelZipExtractor extractor("T:\\list.zip");
    const std::vector<QelZipEntryInfo> entries = extractor.GetEntries();
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ("app/", entries[0].name);
    const QelZipEntryInfo& a = entries[1];
    EXPECT_EQ("app/a.txt", a.name);
    EXPECT_EQ(1000u, a.uncompressedSize);
    EXPECT_LT(a.compressedSize, 1000u);
    EXPECT_EQ(ZipBuilder::DosDateTime(2022, 12, 24, 18, 30, 58), a.dosDateTime);
    EXPECT_EQ(2022, a.year);
    EXPECT_EQ(11, a.month);
    EXPECT_EQ(24, a.day);
    EXPECT_EQ(18, a.hour);
    EXPECT_EQ(30, a.minute);
    EXPECT_EQ(58, a.second);
    EXPECT_TRUE(extractor.IsOpen());
    extractor.Close();
    extractor.Close();
    EXPECT_FALSE(extractor.IsOpen());

    EXPECT_THROW(QelZipExtractor("T:\\missing.zip"), std::runtime_error);
}

TEST_F(ZipExtractTest, ZipFileTypeAndPath) {
    const QelFileType type = QelFile_zip::GetFileType();
    EXPECT_EQ(QelString(L"Zip File"), type.GetLabel());
    ASSERT_EQ(1u, type.GetExtensions().size());
    EXPECT_EQ(QelString(L"zip"), type.GetExtensions()[0]);

    const QelFile_zip upper(QelFile(QelString(L"T:\\dir\\Build.ZIP")));
    EXPECT_TRUE(upper.IsSet());
    EXPECT_EQ(QelString(L" "), upper.GetDelimiter());
    EXPECT_EQ(QelString(L"\r\n"), upper.GetLineTerminator());
    EXPECT_FALSE(QelFile_zip(QelFile(QelString(L"T:\\dir\\build.zip.txt"))).IsSet());

    QelFile_zip copy;
    copy = upper;
    EXPECT_EQ(upper.GetFullPath(), copy.GetFullPath());
}

TEST_F(ZipExtractTest, DialogsTakeOnlyZipPicks) {
    const struct {
        const wchar_t* pick;  // nullptr: cancelled
        int code;
        const wchar_t* after;
    } cases[] = {
        {L"T:\\new.zip", 0, L"T:\\new.zip"},
        {L"T:\\NEW.ZIP", 0, L"T:\\NEW.ZIP"},
        {L"T:\\new.txt", 3, L"T:\\old.zip"},
        {nullptr, 3, L"T:\\old.zip"},
    };
    for (const auto& c : cases) {
        QelFile_zip zip(QelFile(QelString(L"T:\\old.zip")));
        if (c.pick != nullptr) {
            platform::PushDialogPick(c.pick);
        } else {
            platform::PushDialogCancel();
        }
        EXPECT_EQ(c.code, zip.BrowseSave().GetCode());
        EXPECT_EQ(QelString(c.after), zip.GetFullPath());
    }
    const std::vector<platform::FileDialogRequest> shown = platform::DialogsShown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(platform::FileDialogKind::Save, shown[0].kind);
    ASSERT_EQ(1u, shown[0].filters.size());
    EXPECT_EQ(L"*.zip", shown[0].filters[0].pattern);

    platform::PushDialogPick(L"T:\\picked.zip");
    EXPECT_EQ(QelString(L"T:\\picked.zip"), QelFile_zip::FromOpenDialog().GetFullPath());
    platform::PushDialogPick(L"T:\\picked.log");
    EXPECT_FALSE(QelFile_zip::FromOpenDialog().IsSet());
}

}  // namespace
}  // namespace quelmarin
