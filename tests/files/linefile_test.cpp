// Line files: reading and writing lists of text lines, and the text file.

#include <string>
#include <vector>

#include "common/files/QelFile_ascii.h"
#include "common/files/QelFile_txt.h"
#include "path_fixture.h"

namespace quelmarin {
namespace {

using LineFileTest = testing::DriveFixture;

// Builds one std::wstring from each QelString through the vector's range constructor, so whole
// line lists can be compared with wide literals and printed by gtest when a check fails.
std::vector<std::wstring> Plain(const std::vector<QelString>& lines) {
    return std::vector<std::wstring>(lines.begin(), lines.end());
}

// The cases pin down the reader's rules. CR LF and a bare LF each end a line. A terminator at the
// very end adds no empty line. A CR without an LF stays inside its line. The signature bytes are
// skipped. Byte 0x1A ends reading, so "c" and "d" never arrive. In the non-ASCII case the first
// two bytes vanish, and the later bytes become characters of the same value, 0xC3 and 0xA9.
TEST_F(LineFileTest, ReadsLinesByteForByte) {
    const struct {
        const char* label;
        std::string bytes;
        std::vector<std::wstring> lines;
    } cases[] = {
        {"CR LF, no end on the last line", "one\r\ntwo", {L"one", L"two"}},
        {"line end at the very end", "one\r\ntwo\r\n", {L"one", L"two"}},
        {"blank line between", "one\r\n\r\ntwo\r\n", {L"one", L"", L"two"}},
        {"bare LF", "one\ntwo\n", {L"one", L"two"}},
        {"lone CR stays", "a\rb\r\n", {L"a\rb"}},
        {"UTF-8 signature", "\xEF\xBB\xBFkey = 1\r\n", {L"key = 1"}},
        {"leading non-ASCII letter is dropped, later ones stay as bytes",
         "\xC3\xA9t\xC3\xA9\r\n",
         {std::wstring{L't', wchar_t(0xC3), wchar_t(0xA9)}}},
        {"Ctrl-Z ends the text", "a\r\nb\x1A" "c\r\nd\r\n", {L"a", L"b"}},
        {"only line ends", "\r\n\r\n", {L"", L""}},
    };
    // The same file is rewritten for each case, so no bytes carry over between cases. The count
    // must equal the list size, for example two for "\r\n\r\n", not three.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        MakeFile("read.txt", c.bytes);
        QelFile_txt file(QelFile(L"C:\\read.txt"));
        EXPECT_EQ(file.Read().GetCode(), 0);
        EXPECT_EQ(Plain(file.GetLines()), c.lines);
        EXPECT_EQ(file.GetLineCount(), c.lines.size());
    }
}

TEST_F(LineFileTest, ReadingAppendsAndReportsEmptiness) {
    MakeFile("two.txt", "a\r\nb\r\n");
    MakeFile("empty.txt", "");
    const QelFile two(L"C:\\two.txt");

    QelFile_ascii lines;
    // Read on QelFile_ascii adds to the lines it already holds instead of replacing them, so two
    // reads of a two-line file leave four lines.
    EXPECT_EQ(lines.Read(two).GetCode(), 0);
    EXPECT_EQ(lines.Read(two).GetCode(), 0);
    EXPECT_EQ(Plain(lines.GetLines()), (std::vector<std::wstring>{L"a", L"b", L"a", L"b"}));

    // Nothing read: 5 only when nothing is held afterwards.
    EXPECT_EQ(lines.Read(QelFile(L"C:\\missing.txt")).GetCode(), 0);
    // The four lines held from before come through the failed read unchanged.
    EXPECT_EQ(lines.GetLineCount(), 4u);
    QelFile_ascii none;
    // With nothing held, a missing file, a file of zero bytes and a folder path all end in 5 and
    // add no lines.
    EXPECT_EQ(none.Read(QelFile(L"C:\\missing.txt")).GetCode(), 5);
    EXPECT_EQ(none.Read(QelFile(L"C:\\empty.txt")).GetCode(), 5);
    EXPECT_EQ(none.Read(QelFile(L"C:\\")).GetCode(), 5);  // a folder
    EXPECT_EQ(none.GetLineCount(), 0u);
}

TEST_F(LineFileTest, WritesCrLfAfterEveryLine) {
    // Write on QelFile_txt does not need the folder to exist: New\Folder is created before the
    // file is opened.
    QelFile_txt file(QelFile(L"C:\\New\\Folder\\out.txt"));
    file.AddLine(L"a");
    file.AddLine(L"b");
    EXPECT_EQ(file.Write().GetCode(), 0);  // the folder is made first
    EXPECT_EQ(ReadBytes("New/Folder/out.txt"), "a\r\nb\r\n");

    // Rewriting truncates; an empty list gives an empty file.
    file.GetLines().clear();
    EXPECT_EQ(file.Write().GetCode(), 0);
    // The empty write opens and truncates the file; it does not remove it.
    EXPECT_TRUE(IsOnDisk("New/Folder/out.txt"));
    EXPECT_EQ(ReadBytes("New/Folder/out.txt"), "");

    // Characters up to 255 go out as one byte each and read back the same.
    const std::wstring latin{L'x', wchar_t(0xE9), wchar_t(0xFF), L'\t', L'y'};
    file.SetLines({latin, L"", L"end"});
    EXPECT_EQ(file.Write().GetCode(), 0);
    EXPECT_EQ(ReadBytes("New/Folder/out.txt"), "x\xE9\xFF\ty\r\n\r\nend\r\n");
    // A second object reads the bytes back, and each byte maps to the character of the same value.
    // So 0xE9, 0xFF and the tab survive the round trip, and the empty middle line is kept.
    QelFile_txt back(QelFile(L"C:\\New\\Folder\\out.txt"));
    EXPECT_EQ(back.Read().GetCode(), 0);
    EXPECT_EQ(Plain(back.GetLines()), (std::vector<std::wstring>{latin, L"", L"end"}));

    // The line end is the caller's choice in the list form.
    QelFile_ascii plain;
    plain.SetLines({L"k", L"v"});
    EXPECT_EQ(plain.Write(QelFile(L"C:\\pairs.txt"), L";").GetCode(), 0);
    // Only the terminator that was passed is added: {"k","v"} with ";" gives exactly k;v; and no
    // CR LF.
    EXPECT_EQ(ReadBytes("pairs.txt"), "k;v;");
}

// Both failures give 14. Unlike QelFile_txt::Write above, this Write does not create the missing
// folder.
TEST_F(LineFileTest, WriteFailuresAreReported) {
    MakeFolder("taken.txt");
    QelFile_ascii lines;
    lines.SetLines({L"a"});
    // A folder where the file should be, and a folder that does not exist.
    EXPECT_EQ(lines.Write(QelFile(L"C:\\taken.txt"), L"\n").GetCode(), 14);
    EXPECT_EQ(lines.Write(QelFile(L"C:\\NoFolder\\x.txt"), L"\n").GetCode(), 14);
    EXPECT_FALSE(IsOnDisk("NoFolder"));

    // A character that has no byte: the lines before it are written whole,
    // and the write is not a success.
    lines.SetLines({L"first", L"second", std::wstring{L'b', wchar_t(0x20AC)}, L"after"});
    // Nothing of the third line or of "after" reaches the disk, and the held list still has all
    // four lines.
    const QelError partial = lines.Write(QelFile(L"C:\\partial.txt"), L"\n");
    EXPECT_TRUE(partial.IsError());
    EXPECT_NE(partial.GetCode(), 0);
    EXPECT_EQ(ReadBytes("partial.txt"), "first\r\nsecond\r\n");
    EXPECT_EQ(lines.GetLineCount(), 4u);

    // A file that opens but takes nothing (a full disk) is not a success.
    platform::SetDriveRoot(L'F', "/dev");
    lines.SetLines({L"lost"});
    EXPECT_EQ(lines.Write(QelFile(L"F:\\full"), L"\n").GetCode(), 24);
}

// QelFile_txt keeps the extension in the case it was given. It sets a space delimiter and a CR LF
// terminator even when the path is refused. An unset object gives 5 on Read and 14 on Write, the
// same codes as a missing file and an unwritable path.
TEST_F(LineFileTest, TextFileTakesOnlyTxtPaths) {
    const QelFile_txt upper(QelFile(L"C:\\Data\\REPORT.TXT"));
    EXPECT_TRUE(upper.IsSet());
    EXPECT_EQ(upper.GetExtension(), QelString(L"TXT"));
    EXPECT_EQ(upper.GetDelimiter(), QelString(L" "));
    EXPECT_EQ(upper.GetLineTerminator(), QelString(L"\r\n"));
    EXPECT_EQ(upper.GetLineCount(), 0u);

    QelFile_txt json(QelFile(L"C:\\Data\\report.json"));
    EXPECT_FALSE(json.IsSet());
    EXPECT_EQ(json.GetDelimiter(), QelString(L" "));
    EXPECT_EQ(json.Read().GetCode(), 5);
    json.AddLine(L"x");
    EXPECT_EQ(json.Write().GetCode(), 14);

    // The label and the lower-case extension here match the filter the save dialog shows in the
    // next test.
    const QelFileType type = QelFile_txt::GetFileType();
    EXPECT_EQ(type.GetLabel(), QelString(L"Text File"));
    EXPECT_EQ(Plain(type.GetExtensions()), (std::vector<std::wstring>{L"txt"}));
}

TEST_F(LineFileTest, CopiesKeepPathAndLines) {
    QelFile_txt file(QelFile(L"C:\\Data\\notes.txt"));
    file.AddLine(L"kept");
    // The copy holds its own list: a line added to the copy leaves the original with one line.
    QelFile_txt copy(file);
    EXPECT_EQ(copy.GetFullPath(), QelString(L"C:\\Data\\notes.txt"));
    EXPECT_EQ(Plain(copy.GetLines()), (std::vector<std::wstring>{L"kept"}));
    copy.AddLine(L"more");
    EXPECT_EQ(file.GetLineCount(), 1u);
}

TEST_F(LineFileTest, SaveDialogTakesOnlyTextFiles) {
    QelFile_txt file(QelFile(L"C:\\Data\\notes.txt"));
    file.AddLine(L"kept");
    QelFile& asPath = file;  // the text file's own dialog, also through the base

    platform::PushDialogCancel();
    platform::PushDialogPick(L"C:\\Data\\other.json");
    // Queued answers are used in the order they were pushed. The cancel gives 3, the .json pick
    // also gives 3, and neither changes the path or the lines.
    EXPECT_EQ(asPath.BrowseSave().GetCode(), 3);
    EXPECT_EQ(asPath.BrowseSave().GetCode(), 3);
    EXPECT_EQ(file.GetFullPath(), QelString(L"C:\\Data\\notes.txt"));

    platform::PushDialogPick(L"C:\\Out\\Saved.TXT");
    // The .TXT pick is accepted because the extension check ignores case. The path changes, while
    // the held lines and the CR LF terminator stay.
    EXPECT_EQ(asPath.BrowseSave().GetCode(), 0);
    EXPECT_EQ(file.GetFullPath(), QelString(L"C:\\Out\\Saved.TXT"));
    EXPECT_EQ(file.GetLineTerminator(), QelString(L"\r\n"));
    EXPECT_EQ(Plain(file.GetLines()), (std::vector<std::wstring>{L"kept"}));

    const auto shown = platform::DialogsShown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].kind, platform::FileDialogKind::Save);
    ASSERT_EQ(shown[0].filters.size(), 1u);
    EXPECT_EQ(shown[0].filters[0].name, L"Text File (*.txt)");
    EXPECT_EQ(shown[0].filters[0].pattern, L"*.txt");
    EXPECT_EQ(shown[0].defaultExtension, L"txt");

    platform::PushDialogPick(L"C:\\In\\read.txt");
    EXPECT_EQ(QelFile_txt::FromOpenDialog().GetFullPath(), QelString(L"C:\\In\\read.txt"));
    platform::PushDialogPick(L"C:\\In\\read.csv");
    // FromOpenDialog is static and returns an unset object when the pick is not a .txt path.
    EXPECT_FALSE(QelFile_txt::FromOpenDialog().IsSet());
    EXPECT_EQ(platform::DialogsShown().back().kind, platform::FileDialogKind::Open);
}

}  // namespace
}  // namespace quelmarin
