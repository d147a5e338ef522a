// File-system operations of QelFile on a real temporary drive.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "common/files/QelFile.h"
#include "path_fixture.h"

namespace quelmarin {
namespace {

using FileOpsTest = testing::DriveFixture;

// Keeps the order in which a call returned its files and includes any version suffix, so one
// EXPECT_EQ on the whole vector checks both the entries and their order.
std::vector<std::wstring> FullPaths(const std::vector<QelFile>& files) {
    std::vector<std::wstring> paths;
    for (const QelFile& file : files) paths.push_back(file.GetFullPathWithVersion());
    return paths;
}

// The intermediate flag decides whether missing parent folders are made. Traced through the table:
// a path ending in a file name gives 13 either way, but with the flag set the folders before the
// name are still made ("Made/for"). A folder that is already there gives 19 either way. A missing
// parent without the flag gives 13 and makes nothing.
TEST_F(FileOpsTest, CreateDirectoryPathCodes) {
    MakeFile("Data/report.txt");
    const struct {
        const wchar_t* path;
        bool intermediate;
        int code;
        // Null only for the case that must make nothing; that absence is checked after the loop,
        // since IsFolderOnDisk cannot test it.
        const char* folderAfter;  // checked on disk when not null
    } cases[] = {
        {L"C:\\Data\\report.txt", true, 13, "Data"},   // a file's path: never "made"
        {L"C:\\Data\\new.txt", false, 13, "Data"},
        {L"C:\\Data\\", true, 19, "Data"},             // already there
        {L"C:\\Data\\", false, 19, "Data"},
        {L"C:\\One\\", false, 0, "One"},
        {L"C:\\Deep\\er\\still\\", true, 0, "Deep/er/still"},
        {L"C:\\Missing\\child\\", false, 13, nullptr},  // no parent, no intermediate folders
        {L"C:\\Made\\for\\file.txt", true, 13, "Made/for"},
    };
    // The cases share one drive and run in table order. "Data" exists from the first line of the
    // test, so the cases that expect 13 or 19 on it depend on that earlier MakeFile.
    for (const auto& c : cases) {
        SCOPED_TRACE(QelString(c.path).GetUtf8());
        // Each case builds a fresh QelFile, so nothing carries over from one case to the next
        // except what is on disk.
        EXPECT_EQ(QelFile(QelString(c.path)).CreateDirectoryPath(c.intermediate).GetCode(), c.code);
        if (c.folderAfter != nullptr) {
            EXPECT_TRUE(IsFolderOnDisk(c.folderAfter));
        }
    }
    // With no parent and no intermediate folders, not even the first level may be left behind.
    EXPECT_FALSE(IsOnDisk("Missing"));
}

// Delete(false) deletes without asking. A folder that still holds a file gives 13 and keeps that
// file. An empty folder is removed. A path that is not there counts as success.
TEST_F(FileOpsTest, DeleteFilesAndEmptyFolders) {
    MakeFile("Data/report.txt");
    MakeFile("Full/keep.txt");
    MakeFolder("Empty");

    EXPECT_EQ(QelFile(L"C:\\Data\\report.txt").Delete(false).GetCode(), 0);
    EXPECT_FALSE(IsOnDisk("Data/report.txt"));

    EXPECT_EQ(QelFile(L"C:\\Full\\").Delete(false).GetCode(), 13);
    EXPECT_TRUE(IsOnDisk("Full/keep.txt"));

    EXPECT_EQ(QelFile(L"C:\\Empty\\").Delete(false).GetCode(), 0);
    EXPECT_FALSE(IsOnDisk("Empty"));

    // Success with nothing to delete: deleting an absent path returns 0, not an error code.
    EXPECT_EQ(QelFile(L"C:\\Nothing\\here.txt").Delete(false).GetCode(), 0);

    // A versioned file is deleted by its suffixed name.
    MakeFile("Data/part.prt");
    // The unversioned sibling made just above must survive, which shows the ".3" name is not
    // treated as "part.prt".
    MakeFile("Data/part.prt.3");
    EXPECT_EQ(QelFile(L"C:\\Data\\part.prt.3").Delete(false).GetCode(), 0);
    EXPECT_FALSE(IsOnDisk("Data/part.prt.3"));
    EXPECT_TRUE(IsOnDisk("Data/part.prt"));
}

// Answers are queued before each call that asks and are used up in order. A No gives code 4 and
// leaves the file in place.
TEST_F(FileOpsTest, DeleteAsksFirstWhenTold) {
    MakeFile("Data/report.txt");
    const QelFile report(L"C:\\Data\\report.txt");

    // Queued before the call, because the box is answered during Delete itself.
    platform::PushMessageBoxAnswer(platform::IDNO);
    EXPECT_EQ(report.Delete(true).GetCode(), 4);
    EXPECT_TRUE(IsOnDisk("Data/report.txt"));

    platform::PushMessageBoxAnswer(platform::IDYES);
    EXPECT_EQ(report.Delete(true).GetCode(), 0);
    EXPECT_FALSE(IsOnDisk("Data/report.txt"));

    // One box is recorded for each Delete(true) call so far. The third box, asked below, is not
    // yet counted here.
    const auto boxes = platform::MessageBoxesShown();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, L"Are you sure you want to delete this file?");
    EXPECT_EQ(boxes[0].title, L"Confirm Delete");
    // MB_TYPEMASK keeps only the button-set bits of the style, so icon or default-button flags do
    // not affect the comparison.
    EXPECT_EQ(boxes[0].style & platform::MB_TYPEMASK, platform::MB_YESNO);

    // Also asked for a path that is not there; a No still stops it.
    platform::PushMessageBoxAnswer(platform::IDNO);
    // The question comes before any check that the file exists, so a missing file still gives 4 on
    // a No instead of 0.
    EXPECT_EQ(QelFile(L"C:\\Data\\gone.txt").Delete(true).GetCode(), 4);
}

// DeleteContents(false) on a folder path returns 0 here even though folder A is left behind,
// empty.
TEST_F(FileOpsTest, DeleteContentsOfNestedFolders) {
    // Only a folder that holds folders: the deeper levels go, A stays, empty.
    MakeFile("OnlyFolders/A/B/C/c.txt");
    EXPECT_EQ(QelFile(L"C:\\OnlyFolders\\").DeleteContents(false).GetCode(), 0);
    EXPECT_TRUE(IsFolderOnDisk("OnlyFolders/A"));
    EXPECT_FALSE(IsOnDisk("OnlyFolders/A/B"));

    // A file of its own brings a second run that empties the folder; hidden
    // entries are never touched.
    MakeFile("WithFile/own.txt");
    MakeFile("WithFile/A/B/C/c.txt");
    MakeFile("WithFile/A/a.txt");
    MakeFile("WithFile/.keep");
    MakeFile("WithFile/.hidden/h.txt");
    // Given a file's path, DeleteContents works on that file's folder and deletes the file as
    // well. The folder itself stays, and dot-named entries, including everything inside ".hidden",
    // stay too.
    EXPECT_EQ(QelFile(L"C:\\WithFile\\own.txt").DeleteContents(false).GetCode(), 0);
    EXPECT_TRUE(IsFolderOnDisk("WithFile"));
    EXPECT_FALSE(IsOnDisk("WithFile/A"));
    EXPECT_FALSE(IsOnDisk("WithFile/own.txt"));
    EXPECT_TRUE(IsOnDisk("WithFile/.keep"));
    EXPECT_TRUE(IsOnDisk("WithFile/.hidden/h.txt"));
}

TEST_F(FileOpsTest, DeleteContentsNeedsADirectory) {
    // Unset paths and bare names must not empty the current directory.
    MakeFile("Cwd/stay.txt");
    // Entered and left by descriptor, so neither the drive mapping nor a
    // working directory that has no Windows name can keep it from working,
    // and the process leaves this test where it was whatever happens.
    struct StayHere {
        // The descriptor is taken when the struct is built. O_CLOEXEC keeps it out of child
        // processes. The destructor returns with fchdir, so it still runs when a failed ASSERT
        // leaves the test body early.
        const int saved = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ~StayHere() {
            if (saved >= 0) {
                if (::fchdir(saved) != 0) ADD_FAILURE() << "cannot go back: " << std::strerror(errno);
                ::close(saved);
            }
        }
    } stayHere;
    // If the open failed, saved is negative and the destructor skips both fchdir and close.
    ASSERT_GE(stayHere.saved, 0) << std::strerror(errno);
    // Chdir takes the real on-disk path, not the drive-letter form, because the process's own
    // working directory lives outside the drive mapping.
    ASSERT_EQ(::chdir(OnDisk("Cwd").c_str()), 0) << OnDisk("Cwd") << ": " << std::strerror(errno);
    // This proves the bare name reaches the file, so the code 3 results below are refusals, not a
    // failed lookup.
    ASSERT_TRUE(QelFile(L"stay.txt").Exists());  // the bare name does reach the file

    // Every call runs before any check, so all of them act with the working directory still set to
    // Cwd.
    const QelError unset = QelFile().DeleteContents(false);
    const QelError bare = QelFile(L"stay.txt").DeleteContents(false);
    std::vector<QelFile> listing;
    // The output-vector form of ListAll must also leave its vector untouched when it refuses.
    const QelError list = QelFile(L"stay.txt").ListAll(listing, true, true);
    std::vector<QelFile> found;
    const QelError find = QelFile().FindFiles(found, L"*", L"*", true, false);

    EXPECT_EQ(unset.GetCode(), 3);
    EXPECT_EQ(bare.GetCode(), 3);
    EXPECT_EQ(list.GetCode(), 3);
    EXPECT_EQ(find.GetCode(), 3);
    EXPECT_TRUE(listing.empty());
    EXPECT_TRUE(found.empty());
    // The returning form of ListAll has no code, so its refusal shows only as an empty vector.
    EXPECT_TRUE(QelFile().ListAll(true, true).empty());
    EXPECT_TRUE(IsOnDisk("Cwd/stay.txt"));
}

// DeleteContents(true) asks once for each file, in the order a.txt then b.txt. One refused file is
// enough to make the result 4, yet the files after it are still processed, so b.txt goes.
TEST_F(FileOpsTest, DeleteContentsReportsAFailedFileDeletion) {
    MakeFile("Data/a.txt");
    MakeFile("Data/b.txt");
    platform::PushMessageBoxAnswer(platform::IDNO);   // a.txt stays
    platform::PushMessageBoxAnswer(platform::IDYES);  // b.txt goes
    // Any box beyond the two queued answers gets No.
    platform::SetMessageBoxDefaultAnswer(platform::IDNO);
    EXPECT_EQ(QelFile(L"C:\\Data\\").DeleteContents(true).GetCode(), 4);
    EXPECT_TRUE(IsOnDisk("Data/a.txt"));
    EXPECT_FALSE(IsOnDisk("Data/b.txt"));
}

TEST_F(FileOpsTest, CopyToCopiesBytesAndMakesTheTargetFolder) {
    // The explicit length 10 keeps the bytes after the embedded NUL, so the copy has to carry CR,
    // LF and NUL bytes unchanged.
    MakeFile("Src/report.txt", std::string("line\r\n\0bin\xff", 10));
    const QelFile source(L"C:\\Src\\report.txt");

    // The missing folders New and Sub are made for the target.
    EXPECT_EQ(source.CopyTo(QelFile(L"C:\\New\\Sub\\copy.txt")).GetCode(), 0);
    EXPECT_EQ(ReadBytes("New/Sub/copy.txt"), ReadBytes("Src/report.txt"));

    // An existing, longer target is replaced whole.
    MakeFile("Src/long.txt", std::string(100, 'z'));
    // The 100-byte target has to come out equal to the shorter source, so it is truncated, not
    // overwritten in place with the tail left.
    EXPECT_EQ(source.CopyTo(QelFile(L"C:\\Src\\long.txt")).GetCode(), 0);
    EXPECT_EQ(ReadBytes("Src/long.txt"), ReadBytes("Src/report.txt"));

    // CopyToPath returns a QelFile for the new copy. The source is still checked afterwards
    // because this is a copy, not a move.
    const QelFile result = source.CopyToPath(L"C:\\Other\\c.txt");
    EXPECT_EQ(result.GetFullPath(), QelString(L"C:\\Other\\c.txt"));
    EXPECT_TRUE(IsOnDisk("Other/c.txt"));
    EXPECT_TRUE(IsOnDisk("Src/report.txt"));
}

// Onto itself, even written in another case, gives 13. A folder, a missing file or an unset
// QelFile as the source gives 18. None of these writes anything: the original keeps its text and
// x.txt never appears.
TEST_F(FileOpsTest, CopyToRefusals) {
    MakeFile("Src/report.txt", "original");
    MakeFolder("Src/folder.txt");
    const QelFile source(L"C:\\Src\\report.txt");
    const struct {
        QelFile from;
        QelFile to;
        int code;
    } cases[] = {
        {source, source, 13},                                         // onto itself
        {source, QelFile(L"C:\\SRC\\Report.TXT"), 13},                // the same file, other case
        {QelFile(L"C:\\Src\\"), QelFile(L"C:\\x.txt"), 18},           // a directory
        {QelFile(L"C:\\Src\\missing.txt"), QelFile(L"C:\\x.txt"), 18},
        {QelFile(), QelFile(L"C:\\x.txt"), 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to.GetFullPath().GetUtf8());
        EXPECT_EQ(c.from.CopyTo(c.to).GetCode(), c.code);
    }
    EXPECT_EQ(ReadBytes("Src/report.txt"), "original");
    EXPECT_FALSE(IsOnDisk("x.txt"));

    // A target that cannot be written is an error, never a success.
    const QelError blocked = source.CopyTo(QelFile(L"C:\\Src\\folder.txt"));
    // Only IsError is asserted here, not a particular code.
    EXPECT_TRUE(blocked.IsError());
    // On failure, CopyToPath reports it by returning an unset QelFile.
    EXPECT_FALSE(source.CopyToPath(L"C:\\Src\\folder.txt").IsSet());
}

// The versioned file is found and copied by its full suffixed name, with the unversioned
// "part.prt" present beside it.
TEST_F(FileOpsTest, VersionedFilesAreCopiedAndMovedByTheirSuffixedName) {
    MakeFile("Src/part.prt.3", "version three");
    MakeFile("Src/part.prt", "unversioned");
    const QelFile part(L"C:\\Src\\part.prt.3");

    EXPECT_EQ(part.CopyTo(QelFile(L"C:\\Dst\\part.prt.3")).GetCode(), 0);
    EXPECT_EQ(ReadBytes("Dst/part.prt.3"), "version three");

    // Only the suffixed file exists: moving it must carry exactly that file.
    MakeFile("Only/model.prt.2", "two");
    const QelFile model(L"C:\\Only\\model.prt.2");
    // The target name has no version suffix. The content "two" shows that the suffixed source is
    // what was carried.
    EXPECT_EQ(model.MoveTo(QelFile(L"C:\\Moved\\model.prt")).GetCode(), 0);
    EXPECT_EQ(ReadBytes("Moved/model.prt"), "two");
    EXPECT_FALSE(IsOnDisk("Only/model.prt.2"));
    // The unversioned file in Src is unrelated to this move and must keep its text.
    EXPECT_EQ(ReadBytes("Src/part.prt"), "unversioned");
}

// MoveTo copies first and deletes only after the copy succeeds. When a folder blocks the target,
// b.txt stays. A move onto itself gives 13 and also keeps the source.
TEST_F(FileOpsTest, MoveToDeletesTheSourceOnlyAfterACopy) {
    MakeFile("Src/a.txt", "a");
    MakeFile("Src/b.txt", "b");
    MakeFolder("Blocked/b.txt");

    EXPECT_EQ(QelFile(L"C:\\Src\\a.txt").MoveTo(QelFile(L"C:\\Dst\\a.txt")).GetCode(), 0);
    EXPECT_FALSE(IsOnDisk("Src/a.txt"));
    EXPECT_EQ(ReadBytes("Dst/a.txt"), "a");

    const QelError failed = QelFile(L"C:\\Src\\b.txt").MoveTo(QelFile(L"C:\\Blocked\\b.txt"));
    EXPECT_TRUE(failed.IsError());
    EXPECT_EQ(ReadBytes("Src/b.txt"), "b");

    EXPECT_EQ(QelFile(L"C:\\Src\\b.txt").MoveTo(QelFile(L"C:\\Src\\b.txt")).GetCode(), 13);
    EXPECT_EQ(ReadBytes("Src/b.txt"), "b");

    // MoveToPath returns the QelFile at the new place. A missing source gives an unset one.
    const QelFile moved = QelFile(L"C:\\Src\\b.txt").MoveToPath(L"C:\\Dst\\b2.txt");
    EXPECT_EQ(moved.GetFullPath(), QelString(L"C:\\Dst\\b2.txt"));
    EXPECT_FALSE(IsOnDisk("Src/b.txt"));
    EXPECT_FALSE(QelFile(L"C:\\Src\\missing.txt").MoveToPath(L"C:\\Dst\\m.txt").IsSet());
}

// An empty extension keeps the old one (report.txt becomes summary.txt), and a name without an
// extension stays without one. On success the QelFile itself takes the new path.
TEST_F(FileOpsTest, RenameWithinTheFolder) {
    struct Case {
        const char* made;
        const wchar_t* path;
        const wchar_t* name;
        const wchar_t* extension;
        const wchar_t* renamed;
        const char* onDisk;
    };
    const Case cases[] = {
        {"Data/report.txt", L"C:\\Data\\report.txt", L"summary", L"", L"C:\\Data\\summary.txt", "Data/summary.txt"},
        {"Data/old.txt", L"C:\\Data\\old.txt", L"notes", L"log", L"C:\\Data\\notes.log", "Data/notes.log"},
        {"Data/README", L"C:\\Data\\README", L"LICENSE", L"", L"C:\\Data\\LICENSE", "Data/LICENSE"},
        // A drive root has no parent folder, but the file stays in it.
        {"top-level-report.txt", L"C:\\top-level-report.txt", L"top-level-summary", L"",
         L"C:\\top-level-summary.txt", "top-level-summary.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.made);
        MakeFile(c.made, "r");
        QelFile file(c.path);
        EXPECT_EQ(file.Rename(c.name, c.extension).GetCode(), 0);
        EXPECT_EQ(file.GetFullPath(), QelString(c.renamed));
        EXPECT_EQ(ReadBytes(c.onDisk), "r");
        EXPECT_FALSE(IsOnDisk(c.made));
    }
    // A relative check in the test's working directory: the drive-root rename must not have landed
    // there.
    EXPECT_NE(::access("top-level-summary.txt", F_OK), 0);  // nothing went to the working directory

    QelFile missing(L"C:\\Data\\missing.txt");
    // Renaming a file that is not there gives 9.
    EXPECT_EQ(missing.Rename(L"x", L"").GetCode(), 9);
}

// When the move fails, the QelFile keeps its old path and the file keeps its content; the object
// changes only on success.
TEST_F(FileOpsTest, RenameReportsAFailedMove) {
    MakeFile("Data/report.txt", "r");
    MakeFolder("Data/summary.txt");  // the new name is taken by a folder
    QelFile report(L"C:\\Data\\report.txt");
    EXPECT_TRUE(report.Rename(L"summary", L"").IsError());
    EXPECT_EQ(report.GetFullPath(), QelString(L"C:\\Data\\report.txt"));
    EXPECT_EQ(ReadBytes("Data/report.txt"), "r");
}

// Folders come first, sorted by name, each followed at once by its own subtree; the files come
// after them, sorted. With both flags true the dot-named entries and the subtree of ".hid" are
// left out. "data.0" appears in neither listing.
TEST_F(FileOpsTest, ListAllPutsFoldersAndTheirSubtreesFirst) {
    MakeFile("Root/b.txt");
    MakeFile("Root/a.txt");
    MakeFile("Root/Zeta/z.txt");
    MakeFile("Root/Alpha/Inner/i.txt");
    MakeFile("Root/Alpha/.hid/h.txt");
    MakeFile("Root/.hidden.txt");
    MakeFile("Root/data.0");  // reads back as "data", which is not there

    const QelFile root(L"C:\\Root\\");
    std::vector<QelFile> entries;
    EXPECT_EQ(root.ListAll(entries, true, true).GetCode(), 0);
    EXPECT_EQ(FullPaths(entries), (std::vector<std::wstring>{
                                      L"C:\\Root\\Alpha\\",
                                      L"C:\\Root\\Alpha\\Inner\\",
                                      L"C:\\Root\\Alpha\\Inner\\i.txt",
                                      L"C:\\Root\\Zeta\\",
                                      L"C:\\Root\\Zeta\\z.txt",
                                      L"C:\\Root\\a.txt",
                                      L"C:\\Root\\b.txt",
                                  }));

    // With both flags false the hidden file is listed and the folders are not descended into.
    EXPECT_EQ(FullPaths(root.ListAll(false, false)), (std::vector<std::wstring>{
                                                          L"C:\\Root\\Alpha\\",
                                                          L"C:\\Root\\Zeta\\",
                                                          L"C:\\Root\\.hidden.txt",
                                                          L"C:\\Root\\a.txt",
                                                          L"C:\\Root\\b.txt",
                                                      }));
    // The returning form reports a missing folder only by giving no entries.
    EXPECT_TRUE(QelFile(L"C:\\NoSuchFolder\\").ListAll(true, true).empty());
}

// By the cases below, the third flag leaves out dot-named files and the fourth adds versioned
// files. Folders such as "folder.prt" and files in subfolders such as "deep.prt" are never
// returned.
TEST_F(FileOpsTest, FindFilesByPatternAndExtension) {
    MakeFile("Models/part.prt");
    MakeFile("Models/part.prt.1");
    MakeFile("Models/part.prt.2");
    MakeFile("Models/box.asm.4");
    MakeFile("Models/notes.txt");
    MakeFile("Models/.hidden.prt");
    MakeFolder("Models/folder.prt");
    MakeFile("Models/Sub/deep.prt");
    const QelFile models(L"C:\\Models\\");

    const std::vector<QelFile> prefixed = models.FindFiles(L"*", L"prt", true, true);
    EXPECT_EQ(FullPaths(prefixed), (std::vector<std::wstring>{L"C:\\Models\\part.prt",
                                                              L"C:\\Models\\part.prt.1",
                                                              L"C:\\Models\\part.prt.2"}));
    ASSERT_EQ(prefixed.size(), 3u);
    // The versioned entry is parsed into version 1, while its extension stays "prt".
    EXPECT_EQ(prefixed[1].GetVersionNumber(), 1);
    EXPECT_EQ(prefixed[1].GetExtension(), QelString(L"prt"));

    EXPECT_EQ(FullPaths(models.FindFiles(L"*", L"prt", true, false)),
              (std::vector<std::wstring>{L"C:\\Models\\part.prt"}));
    // The two are part.prt and .hidden.prt. The versioned files are dropped because the fourth
    // flag is false.
    EXPECT_EQ(models.FindFiles(L"*", L"prt", false, false).size(), 2u);  // the hidden one too
    // "?" matches exactly one character, so "p?rt" matches "part".
    EXPECT_EQ(FullPaths(models.FindFiles(L"p?rt", L"prt", true, false)),
              (std::vector<std::wstring>{L"C:\\Models\\part.prt"}));

    const std::vector<QelString> extensions{L"txt", L"asm"};
    // Results follow the order of the extension list, not the names: txt comes before asm even
    // though "box" sorts first. The versioned "box.asm.4" is included because the last flag is
    // true.
    EXPECT_EQ(FullPaths(models.FindFiles(extensions, L"*", true, true)),
              (std::vector<std::wstring>{L"C:\\Models\\notes.txt", L"C:\\Models\\box.asm.4"}));
    EXPECT_TRUE(models.FindFiles(std::vector<QelString>{}, L"*", true, true).empty());
    EXPECT_TRUE(QelFile(L"C:\\Nowhere\\").FindFiles(L"*", L"*", true, true).empty());
}

// The second flag adds exactly one deeper level: A1 is found but A11 is not. The third flag leaves
// out ".hidden": with it false the count is 3. Files are never listed.
TEST_F(FileOpsTest, FindSubdirectoriesReachesTwoLevels) {
    MakeFolder("Tree/A/A1/A11");
    MakeFolder("Tree/B");
    MakeFolder("Tree/.hidden");
    MakeFile("Tree/file.txt");
    const QelFile tree(L"C:\\Tree\\");

    EXPECT_EQ(FullPaths(tree.FindSubdirectories(L"*", false, true)),
              (std::vector<std::wstring>{L"C:\\Tree\\A\\", L"C:\\Tree\\B\\"}));
    EXPECT_EQ(FullPaths(tree.FindSubdirectories(L"*", true, true)),
              (std::vector<std::wstring>{L"C:\\Tree\\A\\", L"C:\\Tree\\A\\A1\\",
                                         L"C:\\Tree\\B\\"}));
    EXPECT_EQ(tree.FindSubdirectories(L"*", false, false).size(), 3u);
    // The pattern is matched against the folder name; only B matches "B".
    EXPECT_EQ(FullPaths(tree.FindSubdirectories(L"B", false, true)),
              (std::vector<std::wstring>{L"C:\\Tree\\B\\"}));
}

// A file's size is its byte count, and a versioned file is measured by its suffixed name. A
// folder's size adds only the files directly in it: 1536 + 10 + 7 = 1553, without the 1000 bytes
// in Sub.
TEST_F(FileOpsTest, SizesOfFilesAndFolders) {
    MakeFile("Sized/a.bin", std::string(1536, 'a'));
    MakeFile("Sized/b.dat", std::string(10, 'b'));
    MakeFile("Sized/Sub/c.bin", std::string(1000, 'c'));
    MakeFile("Sized/part.prt.2", std::string(7, 'p'));

    EXPECT_EQ(QelFile(L"C:\\Sized\\a.bin").GetSize().GetBytes(), 1536u);
    EXPECT_EQ(QelFile(L"C:\\Sized\\part.prt.2").GetSize().GetBytes(), 7u);
    // Files directly in the folder only.
    EXPECT_EQ(QelFile(L"C:\\Sized\\").GetSize().GetBytes(), 1536u + 10u + 7u);

    // A file in the folder that cannot be opened (a socket: not even root can)
    // adds nothing instead of the all-bits-set size.
    const std::string socketPath = OnDisk("Sized/socket.bin");
    // Binding an AF_UNIX socket to a path leaves a socket node in the folder. That node still
    // exists after close.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path has to fit sun_path together with its terminating NUL, which the memcpy below also
    // copies (size + 1).
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(sock);
    ASSERT_TRUE(QelFile(L"C:\\Sized\\socket.bin").Exists());
    // The socket is an entry that exists but has no measured size.
    EXPECT_FALSE(QelFile(L"C:\\Sized\\socket.bin").GetSize().IsMeasured());
    // The folder total stays 1553: the socket adds nothing.
    EXPECT_EQ(QelFile(L"C:\\Sized\\").GetSize().GetBytes(), 1536u + 10u + 7u);
    // A missing path and an unset QelFile both measure 0 bytes.
    EXPECT_EQ(QelFile(L"C:\\Sized\\missing").GetSize().GetBytes(), 0u);
    EXPECT_EQ(QelFile().GetSize().GetBytes(), 0u);
}

TEST_F(FileOpsTest, ModifiedTimeAndVersion) {
    MakeFile("Data/report.txt");
    const std::int64_t stamp = 1700000000;  // 2023-11-14 22:13:20 UTC
    // The write time is set through the platform layer in whole seconds, so it must read back as
    // exactly the same number.
    ASSERT_TRUE(platform::SetFileLastWriteTime(L"C:\\Data\\report.txt", stamp));

    QelDateTime modified;
    EXPECT_EQ(QelFile(L"C:\\Data\\report.txt").GetModifiedTime(modified).GetCode(), 0);
    // The year is compared against a QelDateTime built straight from the same seconds.
    EXPECT_EQ(modified.ToTm().tm_year, QelDateTime(stamp, true).ToTm().tm_year);
    EXPECT_EQ(modified.ToTimeT(), stamp);
    EXPECT_EQ(QelFile(L"C:\\Data\\report.txt").GetModifiedTime().ToTimeT(), stamp);

    // An unset path gives 9 and a missing file gives 1. The returning form signals a missing file
    // only by returning an invalid time.
    EXPECT_EQ(QelFile().GetModifiedTime(modified).GetCode(), 9);
    EXPECT_EQ(QelFile(L"C:\\Data\\missing.txt").GetModifiedTime(modified).GetCode(), 1);
    EXPECT_FALSE(QelFile(L"C:\\Data\\missing.txt").GetModifiedTime().IsValid());

    // A file without a version resource has the empty version.
    EXPECT_TRUE(QelFile(L"C:\\Data\\report.txt").GetFileVersion().IsEmpty());
    // A missing file also gives the empty version; no error code comes back from GetFileVersion.
    EXPECT_TRUE(QelFile(L"C:\\Data\\missing.txt").GetFileVersion().IsEmpty());
}

TEST_F(FileOpsTest, OpenWithDefaultProgram) {
    // An unset file gives 3 before any shell call is made, so the call log stays empty.
    EXPECT_EQ(QelFile().OpenWithDefaultProgram().GetCode(), 3);
    EXPECT_TRUE(platform::CallLog::Calls(L"ShellExecute").empty());

    const QelFile report(L"C:\\Data\\report.txt");
    EXPECT_EQ(report.OpenWithDefaultProgram().GetCode(), 0);
    const auto calls = platform::CallLog::Calls(L"ShellExecute");
    ASSERT_EQ(calls.size(), 1u);
    // The logged detail joins the call's arguments with "|": the "open" verb, then the path, then
    // empty fields.
    EXPECT_EQ(calls[0].detail, L"open|C:\\Data\\report.txt|||5");

    const struct {
        std::intptr_t shell;
        int code;
    } results[] = {{33, 0}, {26, 14}, {27, 24}, {28, 25}, {30, 23}, {31, 1}, {2, 1}};
    for (const auto& r : results) {
        platform::SetShellResult(r.shell);
        EXPECT_EQ(report.OpenWithDefaultProgram().GetCode(), r.code) << r.shell;
    }
}

}  // namespace
}  // namespace quelmarin
