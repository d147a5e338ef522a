/*
 * Tests the text file reader and writer and the narrow file opener against files in a temporary
 * folder mapped as drive C. Text written goes out one byte per character with each LF turned into
 * CR LF. Reading undoes only the CR LF pairs and stops at Ctrl-Z. Failures set Windows error codes
 * readable through GetLastError, and opens are recorded in the call log.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TempDir.h"
#include "CallLogRecording.h"
#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"

namespace pf = quelmarin::platform;

namespace {

class TextStreams : public ::testing::Test {
    quelmarin::testing::CallLogRecording recording_;

protected:
    // Drive C is mapped to the temporary folder, so every "C:\" path below lands there. The call
    // log is cleared so that counts and indexes see only this test's calls.
    void SetUp() override {
        pf::ResetDriveRoots();
        pf::CallLog::Clear();
        pf::SetDriveRoot(L'C', temp_.Path());
    }
    void TearDown() override {
        pf::ResetDriveRoots();
        pf::CallLog::Clear();
    }

    // Raw bytes on disk, with no line-end translation, so tests can check exactly what the writer
    // produced.
    std::string Bytes(const std::string& name) const {
        std::ifstream in(temp_.Sub(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void PutBytes(const std::string& name, const std::string& bytes) const {
        std::ofstream(temp_.Sub(name), std::ios::binary) << bytes;
    }
    // Collects lines until ReadLine returns false; a last line without a line end is still
    // returned.
    static std::vector<std::wstring> Lines(const std::wstring& path) {
        std::vector<std::wstring> lines;
        pf::TextFileReader reader(path);
        std::wstring line;
        while (reader.ReadLine(line)) lines.push_back(line);
        return lines;
    }

    quelmarin::testing::TempDir temp_{"qel-text"};
};

TEST_F(TextStreams, WritesCrLfAndReadsItBackExactly) {
    const std::wstring text = L"one\ntwo\r\nthree \u00e9\u00ff\n\nlast";
    pf::TextFileWriter writer;
    ASSERT_TRUE(writer.Open(L"C:\\t.txt"));
    EXPECT_TRUE(writer.Write(text));
    EXPECT_TRUE(writer.Close());
    // Every LF went out as CR LF, even one after a CR; one byte per character.
    EXPECT_EQ(Bytes("t.txt"), "one\r\ntwo\r\r\nthree \xE9\xFF\r\n\r\nlast");

    pf::TextFileReader reader(L"C:\\t.txt");
    std::wstring back;
    ASSERT_TRUE(reader.ReadAll(back));
    EXPECT_EQ(back, text);
    EXPECT_EQ(Lines(L"C:\\t.txt"),
              (std::vector<std::wstring>{L"one", L"two\r", L"three \u00e9\u00ff", L"", L"last"}));
}

TEST_F(TextStreams, ReadsLineEndsAsTheWindowsTextModeDoes) {
    struct Case {
        std::string bytes;
        std::vector<std::wstring> lines;
    };
    // A CR is dropped only when it directly precedes LF. A lone CR, even at the very end, stays in
    // the line. An empty file gives no lines, while a single CR LF gives one empty line.
    const Case cases[] = {
        {"a\r\nb\r\n", {L"a", L"b"}},
        {"a\nb", {L"a", L"b"}},
        {"a\rb\r\n\r\nc", {L"a\rb", L"", L"c"}},
        {"x\r", {L"x\r"}},
        {"x\r\r\ny", {L"x\r", L"y"}},
        {"keep\x1A" "dropped\r\n", {L"keep"}},  // Ctrl-Z ends the text
        {"", {}},
        {"\r\n", {L""}},
    };
    for (const Case& c : cases) {
        PutBytes("in.txt", c.bytes);
        EXPECT_EQ(Lines(L"C:\\in.txt"), c.lines) << c.bytes;
    }
}

TEST_F(TextStreams, ReportsCharactersItCannotWrite) {
    pf::TextFileWriter writer(L"C:\\w.txt", false);
    ASSERT_TRUE(writer.IsOpen());
    // The euro sign is above 0xFF and has no single byte. Write fails and the writer stays not
    // good until Close, yet the characters around it are still written, giving "ab".
    EXPECT_FALSE(writer.Write(L"a\u20acb"));
    EXPECT_FALSE(writer.Good());
    EXPECT_FALSE(writer.Close());
    EXPECT_EQ(Bytes("w.txt"), "ab");
}

TEST_F(TextStreams, AppendsAndFailsLikeWindows) {
    {
        pf::TextFileWriter first(L"C:\\log.txt", false);
        EXPECT_TRUE(first.WriteLine(L"one"));
    }
    {
        // The uppercase name opens the same file, so paths are matched without regard to case;
        // passing true appends to the existing bytes.
        pf::TextFileWriter second(L"C:\\LOG.TXT", true);
        EXPECT_TRUE(second.WriteLine(L"two"));
    }
    EXPECT_EQ(Bytes("log.txt"), "one\r\ntwo\r\n");

    pf::TextFileReader reader;
    EXPECT_FALSE(reader.Open(L"C:\\none.txt"));
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_FILE_NOT_FOUND);
    std::wstring text;
    // ReadAll on a reader whose open failed returns false rather than empty text.
    EXPECT_FALSE(reader.ReadAll(text));
    pf::TextFileWriter writer;
    EXPECT_FALSE(writer.Open(L"C:\\no\\such\\file.txt"));
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_PATH_NOT_FOUND);
    ASSERT_EQ(::mkdir(temp_.Sub("dir").c_str(), 0777), 0);
    // Opening a folder for writing reports access denied, not "not found".
    EXPECT_FALSE(writer.Open(L"C:\\dir"));
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_ACCESS_DENIED);
    EXPECT_EQ(pf::CallLog::Calls(L"OpenTextAppend").size(), 1u);
}

TEST_F(TextStreams, NarrowStreamsAreBinary) {
    // The "t" in the mode does not translate line ends: "a\nb" is stored as three bytes.
    std::FILE* out = pf::OpenNarrow(L"C:\\bin.dat", "wt");
    ASSERT_NE(out, nullptr);
    std::fputs("a\nb", out);
    std::fclose(out);
    EXPECT_EQ(Bytes("bin.dat"), "a\nb");

    std::FILE* in = pf::OpenNarrow(L"c:\\BIN.DAT", "rb");
    ASSERT_NE(in, nullptr);
    char buffer[8] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, in), 3u);
    std::fclose(in);
    EXPECT_EQ(std::string(buffer), "a\nb");

    // A mode with a ",ccs=" suffix is accepted; an unknown mode such as "q" fails with
    // ERROR_INVALID_PARAMETER.
    std::FILE* both = pf::OpenNarrow(L"C:\\bin.dat", "r+b,ccs=UTF-8");
    ASSERT_NE(both, nullptr);
    std::fclose(both);

    EXPECT_EQ(pf::OpenNarrow(L"C:\\none.dat", "rb"), nullptr);
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(pf::OpenNarrow(L"C:\\bin.dat", "q"), nullptr);
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_INVALID_PARAMETER);
    // The log detail is the path and the mode as given, joined by a space.
    EXPECT_EQ(pf::CallLog::Calls(L"OpenNarrow")[0].detail, L"C:\\bin.dat wt");
}

}  // namespace
