// How much of the archive an extraction reads: every byte about once, even
// when the entries are tiny and the central directory spans many reads, and
// not much more when the central directory lists the entries out of the
// order of their data.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "TempDir.h"
#include "ZipBuilder.h"
#include "common/files/QelFile.h"
#include "common/files/QelFile_zip.h"
#include "platform/windows/WinFileSystem.h"

namespace quelmarin {
namespace {

using testing::TempDir;
using testing::ZipBuilder;

// Bytes this process has read through read calls so far ("rchar").
uint64_t BytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    ADD_FAILURE() << "/proc/self/io gives no rchar";
    return 0;
}

using testing::ReadAll;
uint64_t FileSize(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

std::string RandomBytes(size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// The name of the i-th tiny entry after a pattern of a folder number (0 to
// 9) and the entry's number.
std::string TinyName(const char* pattern, int i) {
    char name[256];
    std::snprintf(name, sizeof name, pattern, i % 10, i);
    return name;
}

// 64 bytes of text, which deflate packs to a fraction of that.
std::string TinyContent(int i) {
    std::string text = "entry " + std::to_string(i) + " ";
    text.resize(64, '.');
    return text;
}

std::string LargeName(int i) { return "top/large" + std::to_string(i) + ".bin"; }
std::string LargeContent(int i) { return RandomBytes(1 << 20, static_cast<unsigned>(i)); }

class ZipExtractReadsTest : public ::testing::Test {
protected:
    void SetUp() override { platform::SetDriveRoot(L'T', tmp.Path()); }
    void TearDown() override { platform::ResetDriveRoots(); }

    // Writes the archive to T:\a.zip and extracts it into a fresh T:\out,
    // its top folder stripped: the bytes read meanwhile, and the archive's
    // size.
    QelError ExtractCountingReads(const ZipBuilder& archive, uint64_t& read, uint64_t& size) {
        archive.WriteTo(tmp.Sub("a.zip"));
        TempDir::RemoveTree(tmp.Sub("out"));
        const QelFile_zip zip(QelFile(QelString(L"T:\\a.zip")));
        const uint64_t before = BytesReadSoFar();
        const QelError result = zip.ExtractTo(QelFile(QelString(L"T:\\out\\")), true);
        read = BytesReadSoFar() - before;
        size = FileSize(tmp.Sub("a.zip"));
        return result;
    }

    TempDir tmp{"qelzipreads"};
};

// The extraction walks the central directory twice (the names are checked
// before anything is written) and reads the data once: never more than
// twice the archive, whatever the sizes of the entries and the central
// directory.
TEST_F(ZipExtractReadsTest, ReadsTheCentralDirectoryTwiceAndTheDataOnce) {
    const char* const kShort = "top/d%02d/f%05d.txt";
    const char* const kLong = "top/resources/icons/toolbar/size-%02d/icon-%05d-highlighted-for-the-dark-theme.txt";
    struct Case {
        const char* what;
        int tiny;           // entries of 64 bytes of text, deflated
        const char* names;  // their names (a TinyName pattern)
        int large;          // entries of 1 MB of random bytes, stored
        int largeEvery;     // a large entry after this many tiny ones (0: all at the end)
        bool refusedLast;   // a last name leading outside: the check of the names alone
    };
    const Case cases[] = {
        {"80 tiny entries", 80, kShort, 0, 0, false},
        {"8,000 tiny entries", 8000, kShort, 0, 0, false},
        {"8,000 tiny entries of long names", 8000, kLong, 0, 0, false},
        {"8,000 tiny entries, the last one refused", 8000, kShort, 0, 0, true},
        {"4 large entries", 0, kShort, 4, 0, false},
        {"large entries among 6,000 tiny ones", 6000, kShort, 4, 1500, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZipBuilder b;
        int large = 0;
        for (int i = 0; i < c.tiny; ++i) {
            b.AddFile(TinyName(c.names, i), TinyContent(i));
            if (c.largeEvery > 0 && (i + 1) % c.largeEvery == 0 && large < c.large) {
                b.AddFile(LargeName(large), LargeContent(large), ZipBuilder::Method::Stored);
                ++large;
            }
        }
        for (; large < c.large; ++large) b.AddFile(LargeName(large), LargeContent(large), ZipBuilder::Method::Stored);
        if (c.refusedLast) b.AddFile("top/../outside.txt", "x", ZipBuilder::Method::Stored);
        uint64_t read = 0;
        uint64_t size = 0;
        const QelError result = ExtractCountingReads(b, read, size);

        EXPECT_EQ(c.refusedLast ? 1 : 0, result.GetCode()) << result.GetMessage().GetUtf8();
        EXPECT_LE(read, 2 * size) << "read " << read << " bytes of an archive of " << size;
        if (c.refusedLast) continue;
        if (c.tiny > 0) {
            const std::string last = TinyName(c.names, c.tiny - 1);
            EXPECT_EQ(TinyContent(c.tiny - 1), ReadAll(tmp.Sub("out/" + last.substr(last.find('/') + 1))));
        }
        if (c.large > 0) {
            const std::string last = LargeName(c.large - 1);
            EXPECT_EQ(LargeContent(c.large - 1), ReadAll(tmp.Sub("out/" + last.substr(last.find('/') + 1))));
        }
    }
}

// The central directory in the order of the data, backwards, or shuffled.
enum class Order { Data, Reversed, Shuffled };

std::vector<size_t> CentralOrder(Order order, size_t count) {
    std::vector<size_t> indexes(count);
    std::iota(indexes.begin(), indexes.end(), size_t{0});
    if (order == Order::Reversed) std::reverse(indexes.begin(), indexes.end());
    if (order == Order::Shuffled) std::shuffle(indexes.begin(), indexes.end(), std::mt19937(7));
    return indexes;
}

// However the central directory orders the entries, the extraction reads at
// most three times the archive, and the same tree comes out. Backwards, each
// entry's data still lie beside the last one's, so that the reads share
// their pages. Shuffled, each entry sends the reader to another place in the
// archive: a reader that reads whole pages there reads at least the 4 KB
// page of the entry's header, and the next one when the entry runs over its
// end, 8 KB an entry, which for tiny entries is many times the archive.
TEST_F(ZipExtractReadsTest, ReadsAnArchiveInAnyOrderAboutOnce) {
    struct Case {
        const char* what;
        int tiny;        // entries of 64 bytes of text, deflated
        int medium;      // then entries of 5 KB of random bytes, stored
        int large;       // entries of 1 MB of random bytes, stored, spread among the tiny ones
    };
    const Case cases[] = {
        {"80 tiny entries", 80, 0, 0},
        {"8,000 tiny entries", 8000, 0, 0},
        {"600 entries of 5 KB", 0, 600, 0},
        {"4 large entries among 6,000 tiny ones", 6000, 0, 4},
    };
    struct Shape {
        Order order;
        const char* what;
        uint64_t perEntry;  // bytes an entry may cost beyond three times the archive
    };
    const Shape shapes[] = {
        {Order::Data, "in data order", 0}, {Order::Reversed, "reversed", 0}, {Order::Shuffled, "shuffled", 8 * 1024}};
    for (const Case& c : cases) {
        // The entries in the order of their data.
        struct Entry {
            std::string name;  // below the top folder
            std::string content;
            ZipBuilder::Method method;
        };
        std::vector<Entry> entries;
        const int largeEvery = c.large > 0 ? c.tiny / c.large : 0;
        for (int i = 0; i < c.tiny; ++i) {
            entries.push_back({TinyName("d%02d/f%05d.txt", i), TinyContent(i), ZipBuilder::Method::Deflated});
            if (largeEvery > 0 && i % largeEvery == largeEvery / 2) {
                const int large = i / largeEvery;
                entries.push_back(
                    {"large" + std::to_string(large) + ".bin", LargeContent(large), ZipBuilder::Method::Stored});
            }
        }
        for (int i = 0; i < c.medium; ++i) {
            entries.push_back({TinyName("m%02d/f%05d.bin", i), RandomBytes(5 * 1024, static_cast<unsigned>(i)),
                               ZipBuilder::Method::Stored});
        }
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(std::string(c.what) + ", " + shape.what);
            ZipBuilder b;
            for (const Entry& entry : entries) b.AddFile("top/" + entry.name, entry.content, entry.method);
            b.SetCentralOrder(CentralOrder(shape.order, entries.size()));
            uint64_t read = 0;
            uint64_t size = 0;
            const QelError result = ExtractCountingReads(b, read, size);

            ASSERT_EQ(0, result.GetCode()) << result.GetMessage().GetUtf8();
            const uint64_t bound = std::max<uint64_t>(3 * size, shape.perEntry * entries.size());
            EXPECT_LE(read, bound) << "read " << read << " bytes of an archive of " << size;
            int wrong = 0;
            for (const Entry& entry : entries) {
                if (ReadAll(tmp.Sub("out/" + entry.name)) != entry.content && ++wrong <= 3) {
                    ADD_FAILURE() << entry.name << " came out wrong";
                }
            }
            EXPECT_EQ(0, wrong);
        }
    }
}

}  // namespace
}  // namespace quelmarin
