#pragma once

#include <minizip/ioapi.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace quelmarin {

// The archive as the reader sees it. Reads are served from two windows kept
// in memory. The walk through the central directory and the reading of the
// entry data take turns, each reading on from where it was: a read that
// neither window holds refills the one it closely follows, else the one used
// least recently, so that each keeps a window of its own and neither throws
// away the other's bytes, wherever in the file the two are and however long
// an entry is. A read that runs past the end of the file is told apart from
// a failing disk.
class QelZipArchiveFile {
public:
    QelZipArchiveFile() = default;
    ~QelZipArchiveFile() { Close(); }
    QelZipArchiveFile(const QelZipArchiveFile&) = delete;
    QelZipArchiveFile& operator=(const QelZipArchiveFile&) = delete;

    // The reader's file functions, reading through this object (the path the
    // reader opens is a narrow UTF-8 Windows path).
    zlib_filefunc64_def Functions();

    bool Open(const std::string& path);
    void Close();
    size_t Read(void* buffer, size_t size);
    bool Seek(uint64_t offset, int origin);
    uint64_t Tell() const { return position_; }
    // A read that wanted bytes beyond the end failed as well: the reader
    // takes a short read without a failure for the end of its data.
    bool Failed() const { return failed_ || ranPastEnd_; }
    // Whether a read since the last Watch() wanted bytes beyond the end.
    void Watch() { ranPastEnd_ = false; }
    bool RanPastEnd() const { return ranPastEnd_; }

private:
    static constexpr size_t kWindowSize = 256 * 1024;
    static constexpr size_t kLookBehind = 4 * 1024;
    struct Window {
        uint64_t start = 0;
        size_t length = 0;
        uint64_t lastUse = 0;  // the count of uses when it last served a read
        std::vector<char> data;
    };

    Window* Holding(uint64_t position);
    // Where a window that holds the position starts: a little before it, as
    // the reader reads a record again from its start after reading it field
    // by field, and a record that ran over the end of a window would
    // otherwise have its start in the window just replaced. Near the end of
    // the file it starts earlier still: the file's last window is always
    // read whole. The reader looks for the end records stepping backwards
    // from the end, a kilobyte at a time; they all fall into that one window.
    uint64_t WindowStart(uint64_t position) const;
    // The window to refill for a read at the position: the one that ends
    // closest before it, less than a window away, so that reading on (through
    // a long entry, or past a name the reader skips) keeps the other window
    // where it is; else the one used least recently (an empty one first).
    Window& Replaced(uint64_t position);
    // Refills a window so that it holds the position.
    Window& Refill(uint64_t position);

    std::FILE* file_ = nullptr;
    uint64_t size_ = 0;
    uint64_t position_ = 0;
    bool failed_ = false;
    bool ranPastEnd_ = false;
    uint64_t uses_ = 0;
    Window windows_[2];
};

}  // namespace quelmarin
