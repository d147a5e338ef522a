#pragma once
// Builds real ZIP archives in memory for tests: stored and deflated entries,
// folder entries, any entry name (hostile ones included), and ways to damage
// an archive (wrong CRC, broken compressed data, wrong declared sizes, a
// foreign method number, ZIP64 size fields, truncation).

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace quelmarin {
namespace testing {

class ZipBuilder {
public:
    enum class Method { Stored, Deflated };

    struct Entry {
        std::string name;                // stored as given, byte for byte
        std::string data;                // content (unless repeatCount > 0)
        char repeatByte = 0;             // generated content: repeatCount copies
        uint64_t repeatCount = 0;        //   of repeatByte, compressed in chunks
        Method method = Method::Deflated;
        uint32_t dosDateTime = 0;        // 0: the builder's default time
        uint16_t flags = 0;              // general purpose bit flags
        uint32_t externalAttributes = 0;
        bool badCrc = false;             // headers carry a CRC that does not match
        bool brokenData = false;         // compressed data that cannot be inflated
                                         // (stored entries: one byte flipped)
        int64_t declaredSize = -1;       // >= 0: uncompressed size written to the
                                         // headers instead of the real one
        int64_t declaredCompressedSize = -1;  // >= 0: the same for the compressed size
        int rawMethod = -1;              // >= 0: method number written to the headers
                                         // (the data stay packed by `method`)
        bool zip64 = false;              // sizes in a ZIP64 extra field of both
                                         // headers (the 32-bit fields hold 0xFFFFFFFF)
    };

    // The returned entry stays valid while the builder lives; change its
    // fields to shape the entry before Bytes() or WriteTo().
    Entry& AddFile(const std::string& name, const std::string& data,
                   Method method = Method::Deflated);
    Entry& AddFolder(const std::string& name);
    Entry& AddRepeated(const std::string& name, char byte, uint64_t count,
                       Method method = Method::Deflated);

    // The central directory lists the entries in this order: their indexes
    // in the order they were added, each once. Empty (the default): as added.
    // The entries' data stay in the order added.
    void SetCentralOrder(std::vector<size_t> order) { centralOrder_ = std::move(order); }

    // Time given to entries without their own (default 2024-01-31 09:05:00).
    void SetDefaultTime(uint32_t dosDateTime) { defaultTime_ = dosDateTime; }

    std::string Bytes() const;
    // Writes the archive (or only its first keepBytes bytes) to a POSIX path.
    // Throws std::runtime_error when the file cannot be written.
    void WriteTo(const std::string& posixPath) const;
    void WriteTruncatedTo(const std::string& posixPath, size_t keepBytes) const;

    // DOS date in the high 16 bits, DOS time in the low 16 bits.
    static uint32_t DosDateTime(int year, int month, int day, int hour, int minute,
                                int second);
    // The DOS date-time as seconds since the epoch, read as local time.
    static int64_t DosDateTimeToLocalEpoch(uint32_t dosDateTime);

    static void WriteFile(const std::string& posixPath, const std::string& bytes);

private:
    std::deque<Entry> entries_;
    std::vector<size_t> centralOrder_;
    uint32_t defaultTime_ = DosDateTime(2024, 1, 31, 9, 5, 0);
};

} // namespace testing
} // namespace quelmarin
