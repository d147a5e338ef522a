/*
 * Tests QelFileSize against real files in a temporary directory, which the platform layer maps as
 * drive Q: so the code under test receives Windows-style paths. A size carries a byte count and
 * derives kilo-, mega- and gigabyte values from it in powers of 1024. Anything that cannot be
 * measured yields all 64 bits set. Arithmetic on sizes wraps modulo 2^64, and comparison follows
 * the unsigned byte count.
 */
#include "common/foundation/QelFileSize.h"
#include "platform/windows/WinFileSystem.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

using quelmarin::QelFileSize;
using quelmarin::QelString;
namespace platform = quelmarin::platform;

namespace {

// 2^64 - 1, the byte count an unmeasured size carries.
constexpr std::uint64_t kAllBits = 18446744073709551615ull;

// A temporary folder mapped as drive Q:, so the paths keep the Windows form.
class FileSizeTest : public ::testing::Test {
protected:
    void SetUp() override { platform::SetDriveRoot(L'Q', dir_.Path()); }
    // Undoes SetDriveRoot so a later test starts with no Q: mapping.
    void TearDown() override { platform::ResetDriveRoots(); }

    // A file of the given length; sparse, so large sizes cost nothing.
    void MakeFile(const std::string& name, std::uint64_t length) {
        const int fd = ::open(dir_.Sub(name).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(length)), 0);
        ::close(fd);
    }

    quelmarin::testing::TempDir dir_{"qel-filesize"};
};

TEST_F(FileSizeTest, ReadsTheSizeOfFiles) {
    struct Case {
        const char* name;
        std::uint64_t bytes;
        double kilobytes, megabytes, gigabytes;
    };
    // Units step by 1024. For example, 1536 bytes is 1.5 KB, and 1610612736 bytes is 1.5 GB, which
    // is also 1536 MB and 1572864 KB.
    const Case cases[] = {
        {"empty.bin", 0, 0.0, 0.0, 0.0},
        {"one and a half.bin", 1536, 1.5, 1536.0 / 1048576.0, 1536.0 / 1073741824.0},
        {"three megabytes.bin", 3145728, 3072.0, 3.0, 3.0 / 1024.0},
        {"big.bin", 1610612736, 1572864.0, 1536.0, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFile(c.name, c.bytes);
        const QelString path = QelString(L"Q:\\") + QelString(c.name);
        EXPECT_EQ(QelFileSize::ReadFileSize(path), c.bytes);
        const QelFileSize size(path);
        EXPECT_TRUE(size.IsMeasured());
        EXPECT_EQ(size.GetBytes(), c.bytes);
        EXPECT_DOUBLE_EQ(size.GetKilobytes(), c.kilobytes);
        EXPECT_DOUBLE_EQ(size.GetMegabytes(), c.megabytes);
        EXPECT_DOUBLE_EQ(size.GetGigabytes(), c.gigabytes);
    }
}

TEST_F(FileSizeTest, WhatCannotBeMeasuredHasAllBitsSet) {
    ASSERT_EQ(::mkdir(dir_.Sub("folder").c_str(), 0755), 0);
    // A missing file, a directory, a path through a missing directory and an empty path must all
    // fail in the same way.
    std::vector<QelString> paths = {QelString(L"Q:\\missing.bin"), QelString(L"Q:\\folder"),
                                    QelString(L"Q:\\no such folder\\a.bin"), QelString(L"")};
    if (::geteuid() != 0) {  // root reads every file
        MakeFile("locked.bin", 10);
        ASSERT_EQ(::chmod(dir_.Sub("locked.bin").c_str(), 0), 0);
        paths.push_back(QelString(L"Q:\\locked.bin"));
    }
    for (const QelString& path : paths) {
        SCOPED_TRACE(path.GetUtf8());
        EXPECT_EQ(QelFileSize::ReadFileSize(path), kAllBits);
        const QelFileSize size(path);
        EXPECT_FALSE(size.IsMeasured());
        EXPECT_EQ(size.GetBytes(), QelFileSize::UNMEASURED);
        // Converted as an unsigned number, not as -1.
        EXPECT_DOUBLE_EQ(size.GetKilobytes(), 18446744073709551615.0 / 1024.0);
    }
}

// 10 + (2^64 - 1) wraps to 9, and 1 - 2 wraps to 2^64 - 1. The check that 0 is less than all bits
// set shows the ordering is unsigned.
TEST(FileSizeArithmetic, WrapsModulo2To64AndCompares) {
    QelFileSize sum(10);
    sum += QelFileSize(kAllBits);
    EXPECT_EQ(sum.GetBytes(), 9u);
    EXPECT_EQ((QelFileSize(1) - QelFileSize(2)).GetBytes(), kAllBits);
    QelFileSize difference(5);
    difference -= QelFileSize(7);
    EXPECT_EQ(difference.GetBytes(), kAllBits - 1);
    EXPECT_EQ((QelFileSize(1536) + QelFileSize(512)).GetBytes(), 2048u);

    EXPECT_TRUE(QelFileSize(3) == QelFileSize(3));
    EXPECT_TRUE(QelFileSize(3) != QelFileSize(4));
    EXPECT_TRUE(QelFileSize(3) < QelFileSize(4));
    EXPECT_FALSE(QelFileSize(4) < QelFileSize(3));
    EXPECT_TRUE(QelFileSize(0) < QelFileSize(kAllBits));
    // A default size is zero and counts as measured, unlike a size holding all bits set.
    EXPECT_EQ(QelFileSize().GetBytes(), 0u);
    EXPECT_TRUE(QelFileSize().IsMeasured());
}

}  // namespace
