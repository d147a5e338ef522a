/*
 * Checks GetFileVersion, which fills a four-element array with a file's version numbers, against a
 * library built for the tests, an image written by WriteVersionedElfFile, and files that lack a
 * readable record. The fixture points drive C at a fresh temporary directory and clears the call
 * log before and after each test, so drive-C paths land in that directory and logged calls start
 * from none. Failures are judged by the code GetLastError reports and by the output array keeping
 * its earlier values.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "TempDir.h"
#include "CallLogRecording.h"
#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"
#include "platform/windows/WinVersionResource.h"

namespace pf = quelmarin::platform;

namespace {

class VersionResource : public ::testing::Test {
    quelmarin::testing::CallLogRecording recording_;

protected:
    void SetUp() override {
        pf::ResetDriveRoots();
        pf::CallLog::Clear();
        // Maps drive C to the temporary directory, so paths such as C:\text.dll below refer to
        // files written by PutBytes.
        pf::SetDriveRoot(L'C', temp_.Path());
    }
    void TearDown() override {
        pf::ResetDriveRoots();
        pf::CallLog::Clear();
    }

    void PutBytes(const std::string& name, const std::string& bytes) const {
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before a test reads it; binary mode keeps the bytes unchanged.
        std::ofstream(temp_.Sub(name), std::ios::binary) << bytes;
    }

    quelmarin::testing::TempDir temp_{"qel-version"};
};

TEST_F(VersionResource, ReadsTheRecordOfABuiltLibrary) {
    unsigned short version[4] = {};
    const std::wstring path = pf::FromPosixPath(QEL_TEST_VERSIONED_LIBRARY);
    ASSERT_TRUE(pf::GetFileVersion(path, version)) << pf::GetLastError();
    EXPECT_EQ(version[0], 3);
    EXPECT_EQ(version[1], 14);
    EXPECT_EQ(version[2], 159);
    EXPECT_EQ(version[3], 2653);
    // Exactly one call is logged, and its detail is the queried path.
    ASSERT_EQ(pf::CallLog::Calls(L"GetFileVersion").size(), 1u);
    EXPECT_EQ(pf::CallLog::Calls(L"GetFileVersion")[0].detail, path);
}

TEST_F(VersionResource, ReadsBackAWrittenImage) {
    const unsigned short written[4] = {5, 0, 65535, 1};
    ASSERT_TRUE(pf::WriteVersionedElfFile(L"C:\\quelmarin-creo.so", written));
    unsigned short version[4] = {};
    // The lookup uses a different letter case than the write for both drive and name, yet must
    // reach the same file.
    ASSERT_TRUE(pf::GetFileVersion(L"c:\\QUELMARIN-CREO.so", version));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(version[i], written[i]);
}

TEST_F(VersionResource, FilesWithoutARecordKeepTheVersion) {
    const unsigned short written[4] = {1, 2, 3, 4};
    const std::string image = pf::MakeVersionedElfImage(written);
    std::string damaged = image;
    damaged[0x2E] = '\x7f';  // section headers far beyond the end of the file
    std::string noSection = image;
    noSection[image.size() - 64] = 'x';  // the version section's name no longer matches
    PutBytes("text.dll", "MZ this is no library");
    PutBytes("short.so", image.substr(0, image.size() - 10));
    PutBytes("damaged.so", damaged);
    PutBytes("nosection.so", noSection);
    PutBytes("empty.so", "");

    struct Case {
        const wchar_t* path;
        unsigned long error;
    };
    const Case cases[] = {
        {L"C:\\none.so", pf::ERROR_FILE_NOT_FOUND},
        {L"C:\\no\\none.so", pf::ERROR_PATH_NOT_FOUND},
        {L"C:\\text.dll", pf::ERROR_BAD_FORMAT},
        {L"C:\\short.so", pf::ERROR_BAD_FORMAT},
        {L"C:\\damaged.so", pf::ERROR_BAD_FORMAT},
        {L"C:\\empty.so", pf::ERROR_BAD_FORMAT},
        {L"C:\\nosection.so", pf::ERROR_RESOURCE_TYPE_NOT_FOUND},
        {L"\\proc\\self\\exe", pf::ERROR_RESOURCE_TYPE_NOT_FOUND},  // a real program without one
    };
    for (const Case& c : cases) {
        // Preset to 9 so that a failing call can be seen to leave the output as it was.
        unsigned short version[4] = {9, 9, 9, 9};
        EXPECT_FALSE(pf::GetFileVersion(c.path, version)) << c.path;
        EXPECT_EQ(pf::GetLastError(), c.error) << c.path;
        EXPECT_EQ(version[0], 9);
    }
}

}  // namespace
