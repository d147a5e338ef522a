/*
 * Connects minizip's 64-bit file-function table to a windowed reader: each callback gets the
 * QelZipArchiveFile back from its stream pointer and forwards the call to it. Open measures the
 * file once. Seek only moves the position, and bytes are fetched when Read next needs them. Read
 * serves bytes from the two windows and, when neither holds the position, refills one through
 * Refill, which picks a window with Replaced and fills it with Load. A failed seek or short fread
 * sets failed_, and a read at or past the end sets ranPastEnd_; ArchiveError reports either one.
 */
#include "common/files/QelZipArchiveFile.h"

#include <sys/types.h>

#include <algorithm>
#include <cstring>

#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinText.h"

namespace quelmarin {

namespace {

QelZipArchiveFile* Of(voidpf stream) { return static_cast<QelZipArchiveFile*>(stream); }

voidpf ZCALLBACK OpenArchive(voidpf opaque, const void* path, int mode) {
    // Only read mode is served, and the object itself becomes the stream, so every later callback
    // reaches the same object.
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ || path == nullptr) return nullptr;
    QelZipArchiveFile* file = Of(opaque);
    return file->Open(static_cast<const char*>(path)) ? file : nullptr;
}

uLong ZCALLBACK ReadArchive(voidpf, voidpf stream, void* buffer, uLong size) {
    return static_cast<uLong>(Of(stream)->Read(buffer, size));
}

// Writing is refused by reporting zero bytes written.
uLong ZCALLBACK WriteArchive(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK TellArchive(voidpf, voidpf stream) { return Of(stream)->Tell(); }

long ZCALLBACK SeekArchive(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    // Seek always succeeds, so minizip is always given 0, its code for success.
    return Of(stream)->Seek(offset, origin) ? 0 : -1;
}

int ZCALLBACK CloseArchive(voidpf, voidpf stream) {
    Of(stream)->Close();
    return 0;
}

int ZCALLBACK ArchiveError(voidpf, voidpf stream) { return Of(stream)->Failed() ? 1 : 0; }

}  // namespace

zlib_filefunc64_def QelZipArchiveFile::Functions() {
    zlib_filefunc64_def functions;
    functions.zopen64_file = OpenArchive;
    functions.zread_file = ReadArchive;
    functions.zwrite_file = WriteArchive;
    functions.ztell64_file = TellArchive;
    functions.zseek64_file = SeekArchive;
    functions.zclose_file = CloseArchive;
    functions.zerror_file = ArchiveError;
    // The callbacks reach this object only through opaque, so the table is usable only while the
    // object lives.
    functions.opaque = this;
    return functions;
}

bool QelZipArchiveFile::Open(const std::string& path) {
    // Closing first clears the windows, so no bytes of a previously opened file are served.
    Close();
    file_ = platform::OpenNarrow(platform::Utf8ToWide(path), "rb");
    if (file_ == nullptr) return false;
    // Unbuffered, since the windows already hold what is read.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    // The comma operator closes the file, then returns false.
    if (::fseeko(file_, 0, SEEK_END) != 0) return Close(), false;
    const off_t size = ::ftello(file_);
    if (size < 0) return Close(), false;
    size_ = static_cast<uint64_t>(size);
    return true;
}

void QelZipArchiveFile::Close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    size_ = position_ = 0;
    for (Window& window : windows_) window.length = window.lastUse = 0;
}

size_t QelZipArchiveFile::Read(void* buffer, size_t size) {
    char* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        Window* window = Holding(position_);
        if (window == nullptr) {
            // Reading at or past the end is a short read, not a failure of the disk.
            if (position_ >= size_) {
                ranPastEnd_ = true;
                break;
            }
            window = &Refill(position_, size - done);
            // A file that shrank since it was opened.
            if (position_ - window->start >= window->length) break;
        }
        // The stamp lets Replaced find the window used least recently.
        window->lastUse = ++uses_;
        const size_t offset = static_cast<size_t>(position_ - window->start);
        // For example, a window starting at 0 that holds 4096 bytes, a position of 4000 and 200
        // bytes wanted give an offset of 4000 and a count of 96; the loop then refills for
        // position 4096.
        const size_t count = std::min(size - done, window->length - offset);
        std::memcpy(out + done, window->data.data() + offset, count);
        done += count;
        position_ += count;
    }
    return done;
}

bool QelZipArchiveFile::Seek(uint64_t offset, int origin) {
    uint64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = position_;
    if (origin == ZLIB_FILEFUNC_SEEK_END) base = size_;
    position_ = base + offset;
    return true;
}

QelZipArchiveFile::Window* QelZipArchiveFile::Holding(uint64_t position) {
    for (Window& window : windows_) {
        // Empty windows are skipped even when their start would match.
        if (window.length > 0 && position >= window.start && position - window.start < window.length) {
            return &window;
        }
    }
    return nullptr;
}

// For example, a 100 KB file gives 0, and a 1 MB file gives 768 KB.
uint64_t QelZipArchiveFile::LastStart() const { return size_ > kWindowSize ? size_ - kWindowSize : 0; }

QelZipArchiveFile::Window& QelZipArchiveFile::Replaced(uint64_t position) {
    Window* before = nullptr;
    Window* oldest = &windows_[0];
    for (Window& window : windows_) {
        const uint64_t end = window.start + window.length;
        // Among the windows ending at or before the position and less than a window behind it, the
        // one ending latest wins.
        if (window.length > 0 && end <= position && position - end < kWindowSize &&
            (before == nullptr || end > before->start + before->length)) {
            before = &window;
        }
        if (window.lastUse < oldest->lastUse) oldest = &window;
    }
    return before != nullptr ? *before : *oldest;
}

QelZipArchiveFile::Window& QelZipArchiveFile::Refill(uint64_t position, size_t wanted) {
    Window& window = Replaced(position);
    // The storage is allocated once at full size; length counts the valid bytes.
    if (window.data.empty()) window.data.resize(kWindowSize);
    const uint64_t end = window.start + window.length;
    const bool continues = window.length > 0 && end <= position && position - end < kWindowSize;
    // For example, with start 0, length 8 KB, a position of 10 KB and 1 KB wanted: 10 KB is under
    // 16 KB, so the window grows; BlockEnd gives 12 KB, grown is 16 KB, and Load keeps 8 KB and
    // reads 8 KB more, at most to the end of the file.
    if (continues && position - window.start < std::min(2 * window.length, kWindowSize)) {
        // Reading on: the window grows in place, to twice its length at
        // least, and to the blocks that hold the read (at most a window).
        const uint64_t wantedEnd = std::min<uint64_t>(position + wanted, window.start + kWindowSize);
        const uint64_t grown = std::max<uint64_t>(window.start + 2 * window.length, BlockEnd(wantedEnd));
        Load(window, window.start, window.length, std::min<uint64_t>({grown, window.start + kWindowSize, size_}));
    } else if (continues && window.length == kWindowSize) {
        // Reading on from a whole window: the next one, from a little before
        // the read.
        const uint64_t behind = position > kLookBehind ? position - kLookBehind : 0;
        // Clamping to LastStart keeps a window near the end whole.
        const uint64_t start = std::min(behind, LastStart());
        Load(window, start, 0, std::min(start + kWindowSize, size_));
    } else {
        // Elsewhere: the blocks that hold the read (at most a window), or the
        // file's last window when they reach its end.
        uint64_t start = position - position % kBlockSize;
        const uint64_t wantedEnd = std::min<uint64_t>(position + wanted, start + kWindowSize);
        const uint64_t blocksEnd = std::min(BlockEnd(wantedEnd), size_);
        // The min only ever moves the start back, so the position stays inside the window.
        if (blocksEnd == size_) start = std::min(start, LastStart());
        Load(window, start, 0, blocksEnd);
    }
    return window;
}

uint64_t QelZipArchiveFile::BlockEnd(uint64_t position) {
    // For example, 4097 gives 8192 and 4096 gives 4096.
    return (position + kBlockSize - 1) / kBlockSize * kBlockSize;
}

void QelZipArchiveFile::Load(Window& window, uint64_t start, size_t kept, uint64_t end) {
    window.start = start;
    window.length = kept;
    const uint64_t from = start + kept;
    if (::fseeko(file_, static_cast<off_t>(from), SEEK_SET) != 0) {
        failed_ = true;
        return;
    }
    const size_t wanted = static_cast<size_t>(end - from);
    // Every caller keeps end within one window of start, so the read fits the window's storage
    // after the kept bytes.
    const size_t got = std::fread(window.data.data() + kept, 1, wanted, file_);
    window.length += got;
    if (got < wanted) failed_ = true;
}

}  // namespace quelmarin
