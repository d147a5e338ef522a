#pragma once

#include <minizip/ioapi.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace quelmarin {

// The archive as the reader sees it. Reads are served from two windows kept
// in memory, of up to 256 KB each. The walk through the central directory
// and the reading of the entry data take turns, each reading on from where
// it was: a read that neither window holds refills the one it closely
// follows, else the one used least recently, so that each keeps a window of
// its own and neither throws away the other's bytes, wherever in the file the
// two are and however long an entry is. A window starts small and grows
// while reads go on from it: a read elsewhere loads only the aligned blocks
// of 4 KB that hold it, and reading on doubles the window in place up to
// 256 KB; from there on each refill is a whole window. So a central
// directory that lists the entries out of the order of their data costs a
// block or two for each entry it sends the reader to, not a window, and
// entries taken backwards share their blocks. A read that runs past the end
// of the file is told apart from a failing disk.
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
    static constexpr size_t kBlockSize = 4 * 1024;
    static constexpr size_t kLookBehind = 4 * 1024;
    struct Window {
        uint64_t start = 0;
        size_t length = 0;
        uint64_t lastUse = 0;  // the count of uses when it last served a read
        std::vector<char> data;
    };

    Window* Holding(uint64_t position);
    // The window to refill for a read at the position: the one that ends
    // closest before it, less than a window away, so that reading on (through
    // a long entry, or past a name the reader skips) keeps the other window
    // where it is; else the one used least recently (an empty one first).
    Window& Replaced(uint64_t position);
    // Refills a window so that it holds the position, for a read of up to
    // `wanted` bytes there:
    // - a read close after a window that is not yet whole (within twice its
    //   length) grows it in place, to twice its length or to the blocks that
    //   hold the read, whichever is more, and at most to a whole window;
    // - a read on from a whole window gets the next whole window, starting a
    //   little before the read: the reader reads a record again from its
    //   start after reading it field by field, and a record that ran over the
    //   end of a window would otherwise have its start in the window just
    //   replaced (a window that grew in place kept that start);
    // - any other read gets the aligned blocks that hold it, at most a
    //   window. When they reach the end of the file, the file's last window
    //   is read whole: the reader looks for the end records stepping
    //   backwards from the end, a kilobyte at a time, and they all fall into
    //   that one window.
    Window& Refill(uint64_t position, size_t wanted);
    // Where the file's last window starts.
    uint64_t LastStart() const;
    // The end of the block that holds the byte before the position.
    static uint64_t BlockEnd(uint64_t position);
    // Makes the window start at `start`, keeping its first `kept` bytes, and
    // reads the rest up to `end`; a short read (a failing disk, or a file that
    // shrank) leaves it shorter and marks the file failed.
    void Load(Window& window, uint64_t start, size_t kept, uint64_t end);

    std::FILE* file_ = nullptr;
    uint64_t size_ = 0;
    uint64_t position_ = 0;
    bool failed_ = false;
    bool ranPastEnd_ = false;
    uint64_t uses_ = 0;
    Window windows_[2];
};

}  // namespace quelmarin
