/*
 * Turns the recorded entries into ZIP bytes. Bytes packs each entry with Pack, writes its local
 * header and data, and keeps its central directory record aside; the records are then joined in
 * centralOrder_ or added order, followed by the end record. Each entry's fields can replace the
 * real CRC, sizes or method in both headers. ForEachChunk feeds generated content in 64 KiB
 * pieces, so repeated content is never built whole before packing. All numbers are written
 * little-endian through Put16 and Put32.
 */
#include "ZipBuilder.h"

#include <zlib.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "LocalTime.h"

namespace quelmarin {
namespace testing {

namespace {

// Low byte first: 0x1234 becomes 0x34 then 0x12; bits above 16 are dropped.
void Put16(std::string& out, uint32_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void Put32(std::string& out, uint32_t v)
{
    // Low half first, so a 32-bit value comes out as four bytes, least significant first.
    Put16(out, v & 0xFFFF);
    Put16(out, (v >> 16) & 0xFFFF);
}

// Calls sink(chunk, size) for the entry's content, in pieces, so that large
// generated entries never exist whole in memory.
template <typename Sink>
void ForEachChunk(const ZipBuilder::Entry& e, Sink sink)
{
    if (e.repeatCount == 0) {
        sink(e.data.data(), e.data.size());
        return;
    }
    // One shared 64 KiB chunk of the byte; a count of 150000 is fed as 65536, 65536 and 18928
    // bytes.
    const std::string chunk(64 * 1024, e.repeatByte);
    uint64_t left = e.repeatCount;
    while (left > 0) {
        const size_t n = left < chunk.size() ? static_cast<size_t>(left) : chunk.size();
        sink(chunk.data(), n);
        left -= n;
    }
}

struct Packed {
    std::string data;
    uint32_t crc = 0;
    uint64_t size = 0;
};

Packed Pack(const ZipBuilder::Entry& e)
{
    Packed p;
    // crc32 with a null buffer returns the starting value; in both branches the CRC and size are
    // of the uncompressed content.
    p.crc = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
    if (e.method == ZipBuilder::Method::Stored) {
        ForEachChunk(e, [&](const char* d, size_t n) {
            p.data.append(d, n);
            p.crc = static_cast<uint32_t>(crc32(p.crc, reinterpret_cast<const Bytef*>(d), static_cast<uInt>(n)));
            p.size += n;
        });
        // The flip comes after the CRC was taken, so the stored bytes no longer match it.
        if (e.brokenData && !p.data.empty())
            p.data[0] = static_cast<char>(p.data[0] ^ 0x5A);
        return p;
    }

    z_stream zs{};
    // Negative window bits give raw deflate data without the zlib header and trailer, which is
    // what ZIP entries hold.
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::vector<unsigned char> out(64 * 1024);
    auto drain = [&](int flush) {
        // A full output buffer means deflate may have more to give, so it runs again until space
        // is left over.
        do {
            zs.next_out = out.data();
            zs.avail_out = static_cast<uInt>(out.size());
            const int rc = deflate(&zs, flush);
            if (rc == Z_STREAM_ERROR)
                throw std::runtime_error("deflate failed");
            p.data.append(reinterpret_cast<const char*>(out.data()), out.size() - zs.avail_out);
        } while (zs.avail_out == 0);
    };
    ForEachChunk(e, [&](const char* d, size_t n) {
        p.crc = static_cast<uint32_t>(crc32(p.crc, reinterpret_cast<const Bytef*>(d), static_cast<uInt>(n)));
        p.size += n;
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(d));
        zs.avail_in = static_cast<uInt>(n);
        drain(Z_NO_FLUSH);
    });
    zs.next_in = nullptr;
    zs.avail_in = 0;
    drain(Z_FINISH);
    deflateEnd(&zs);
    // 0x07: a final block of the reserved type 3, which inflate rejects.
    if (e.brokenData && !p.data.empty())
        p.data[0] = 0x07;
    return p;
}

} // namespace

ZipBuilder::Entry& ZipBuilder::AddFile(const std::string& name, const std::string& data, Method method)
{
    Entry e;
    e.name = name;
    e.data = data;
    e.method = method;
    // A deque keeps references to earlier entries valid when later ones are added, which the
    // returned Entry& relies on.
    entries_.push_back(e);
    return entries_.back();
}

ZipBuilder::Entry& ZipBuilder::AddFolder(const std::string& name)
{
    Entry& e = AddFile(name, std::string(), Method::Stored);
    e.externalAttributes = 0x10; // directory
    return e;
}

ZipBuilder::Entry& ZipBuilder::AddRepeated(const std::string& name, char byte, uint64_t count, Method method)
{
    Entry& e = AddFile(name, std::string(), method);
    e.repeatByte = byte;
    e.repeatCount = count;
    return e;
}

std::string ZipBuilder::Bytes() const
{
    std::string archive;
    std::vector<std::string> records;
    for (const Entry& e : entries_) {
        const Packed p = Pack(e);
        // Inverting every bit guarantees a CRC that differs from the real one.
        const uint32_t crc = e.badCrc ? (p.crc ^ 0xFFFFFFFFu) : p.crc;
        const uint64_t size = e.declaredSize >= 0 ? static_cast<uint64_t>(e.declaredSize) : p.size;
        const uint64_t packed =
            e.declaredCompressedSize >= 0 ? static_cast<uint64_t>(e.declaredCompressedSize) : p.data.size();
        // Without ZIP64, 0xFFFFFFFF in a 32-bit size field would be read as the ZIP64 marker, so
        // sizes stop at 0xFFFFFFFE.
        if (!e.zip64 && (size > 0xFFFFFFFEull || packed > 0xFFFFFFFEull))
            throw std::runtime_error("ZipBuilder: sizes beyond 32 bits need zip64");
        // The offset stored below must fit in 32 bits.
        if (archive.size() > 0xFFFFFFFEull)
            throw std::runtime_error("ZipBuilder writes no archives beyond 4 GiB");
        const uint32_t when = e.dosDateTime != 0 ? e.dosDateTime : defaultTime_;
        // rawMethod changes only the number in the headers; the data stay packed by method.
        const uint32_t method = e.rawMethod >= 0 ? static_cast<uint32_t>(e.rawMethod)
                                                 : (e.method == Method::Stored ? 0 : 8);
        // Taken before the local header is appended: this is where the central record points.
        const uint32_t offset = static_cast<uint32_t>(archive.size());
        // The version needed to extract: 4.5 for ZIP64 fields, 2.0 otherwise.
        const uint32_t version = e.zip64 ? 45 : 20;
        const uint32_t size32 = e.zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
        const uint32_t packed32 = e.zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(packed);
        std::string extra;
        if (e.zip64) {
            // ZIP64 extra field: tag 1, 16 bytes of data, the uncompressed then compressed size,
            // each as two 32-bit halves, low first.
            Put16(extra, 0x0001);
            Put16(extra, 16);
            Put32(extra, static_cast<uint32_t>(size));
            Put32(extra, static_cast<uint32_t>(size >> 32));
            Put32(extra, static_cast<uint32_t>(packed));
            Put32(extra, static_cast<uint32_t>(packed >> 32));
        }

        Put32(archive, 0x04034b50);
        Put16(archive, version);
        Put16(archive, e.flags);
        Put16(archive, method);
        Put16(archive, when & 0xFFFF);
        Put16(archive, when >> 16);
        Put32(archive, crc);
        Put32(archive, packed32);
        Put32(archive, size32);
        Put16(archive, static_cast<uint32_t>(e.name.size()));
        Put16(archive, static_cast<uint32_t>(extra.size()));
        archive += e.name;
        archive += extra;
        archive += p.data;

        records.emplace_back();
        std::string& central = records.back();
        Put32(central, 0x02014b50);
        Put16(central, version);
        Put16(central, version);
        Put16(central, e.flags);
        Put16(central, method);
        Put16(central, when & 0xFFFF);
        Put16(central, when >> 16);
        Put32(central, crc);
        Put32(central, packed32);
        Put32(central, size32);
        Put16(central, static_cast<uint32_t>(e.name.size()));
        Put16(central, static_cast<uint32_t>(extra.size()));
        Put16(central, 0); // comment
        Put16(central, 0); // disk
        Put16(central, 0); // internal attributes
        Put32(central, e.externalAttributes);
        Put32(central, offset);
        central += e.name;
        central += extra;
    }
    // The order must hold as many indexes as there are records; at() throws for an index past the
    // end.
    if (!centralOrder_.empty() && centralOrder_.size() != records.size())
        throw std::runtime_error("ZipBuilder: the central order names each entry once");
    std::string central;
    for (size_t i = 0; i < records.size(); ++i)
        central += records.at(centralOrder_.empty() ? i : centralOrder_[i]);
    const uint32_t centralOffset = static_cast<uint32_t>(archive.size());
    archive += central;
    // End of central directory record: disk numbers 0, the entry count for this disk and in total,
    // the directory's size and offset, and an empty comment.
    Put32(archive, 0x06054b50);
    Put16(archive, 0);
    Put16(archive, 0);
    Put16(archive, static_cast<uint32_t>(entries_.size()));
    Put16(archive, static_cast<uint32_t>(entries_.size()));
    Put32(archive, static_cast<uint32_t>(central.size()));
    Put32(archive, centralOffset);
    Put16(archive, 0);
    return archive;
}

void ZipBuilder::WriteFile(const std::string& posixPath, const std::string& bytes)
{
    FILE* f = std::fopen(posixPath.c_str(), "wb");
    if (f == nullptr)
        throw std::runtime_error("cannot create " + posixPath);
    const size_t written = std::fwrite(bytes.data(), 1, bytes.size(), f);
    // fclose can fail while flushing buffered data, so its result counts as a write failure too.
    const bool closed = std::fclose(f) == 0;
    if (written != bytes.size() || !closed)
        throw std::runtime_error("cannot write " + posixPath);
}

void ZipBuilder::WriteTo(const std::string& posixPath) const
{
    WriteFile(posixPath, Bytes());
}

void ZipBuilder::WriteTruncatedTo(const std::string& posixPath, size_t keepBytes) const
{
    const std::string bytes = Bytes();
    // substr keeps the whole archive when keepBytes is past its end.
    WriteFile(posixPath, bytes.substr(0, keepBytes));
}

uint32_t ZipBuilder::DosDateTime(int year, int month, int day, int hour, int minute, int second)
{
    // Years since 1980 in 7 bits, month in 4, day in 5: 2024-01-31 gives (44 << 9) | (1 << 5) | 31
    // = 22591.
    const uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | (month << 5) | day);
    // Seconds are stored halved: 09:05:59 gives (9 << 11) | (5 << 5) | 29 = 18621, read back as 58
    // seconds.
    const uint32_t time = static_cast<uint32_t>((hour << 11) | (minute << 5) | (second / 2));
    return (date << 16) | time;
}

int64_t ZipBuilder::DosDateTimeToLocalEpoch(uint32_t dosDateTime)
{
    const uint32_t date = dosDateTime >> 16;
    const uint32_t time = dosDateTime & 0xFFFF;
    // Unpacks the fields with the widths DosDateTime used and hands them to LocalTime.
    return LocalTime(static_cast<int>((date >> 9) & 0x7F) + 1980, static_cast<int>((date >> 5) & 0x0F),
                     static_cast<int>(date & 0x1F), static_cast<int>((time >> 11) & 0x1F),
                     static_cast<int>((time >> 5) & 0x3F), static_cast<int>((time & 0x1F) * 2));
}

} // namespace testing
} // namespace quelmarin
