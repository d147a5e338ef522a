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
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ || path == nullptr) return nullptr;
    QelZipArchiveFile* file = Of(opaque);
    return file->Open(static_cast<const char*>(path)) ? file : nullptr;
}

uLong ZCALLBACK ReadArchive(voidpf, voidpf stream, void* buffer, uLong size) {
    return static_cast<uLong>(Of(stream)->Read(buffer, size));
}

uLong ZCALLBACK WriteArchive(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK TellArchive(voidpf, voidpf stream) { return Of(stream)->Tell(); }

long ZCALLBACK SeekArchive(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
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
    functions.opaque = this;
    return functions;
}

bool QelZipArchiveFile::Open(const std::string& path) {
    Close();
    file_ = platform::OpenNarrow(platform::Utf8ToWide(path), "rb");
    if (file_ == nullptr) return false;
    std::setvbuf(file_, nullptr, _IONBF, 0);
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
            if (position_ >= size_) {
                ranPastEnd_ = true;
                break;
            }
            window = &Refill(position_);
            // A file that shrank since it was opened.
            if (position_ - window->start >= window->length) break;
        }
        window->lastUse = ++uses_;
        const size_t offset = static_cast<size_t>(position_ - window->start);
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
        if (window.length > 0 && position >= window.start && position - window.start < window.length) {
            return &window;
        }
    }
    return nullptr;
}

uint64_t QelZipArchiveFile::WindowStart(uint64_t position) const {
    const uint64_t behind = position > kLookBehind ? position - kLookBehind : 0;
    const uint64_t lastStart = size_ > kWindowSize ? size_ - kWindowSize : 0;
    return std::min(behind, lastStart);
}

QelZipArchiveFile::Window& QelZipArchiveFile::Replaced(uint64_t position) {
    Window* before = nullptr;
    Window* oldest = &windows_[0];
    for (Window& window : windows_) {
        const uint64_t end = window.start + window.length;
        if (window.length > 0 && end <= position && position - end < kWindowSize &&
            (before == nullptr || end > before->start + before->length)) {
            before = &window;
        }
        if (window.lastUse < oldest->lastUse) oldest = &window;
    }
    return before != nullptr ? *before : *oldest;
}

QelZipArchiveFile::Window& QelZipArchiveFile::Refill(uint64_t position) {
    Window* chosen = &Replaced(position);
    if (chosen->data.empty()) chosen->data.resize(kWindowSize);
    chosen->start = WindowStart(position);
    chosen->length = 0;
    if (::fseeko(file_, static_cast<off_t>(chosen->start), SEEK_SET) != 0) {
        failed_ = true;
        return *chosen;
    }
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(kWindowSize, size_ - chosen->start));
    chosen->length = std::fread(chosen->data.data(), 1, wanted, file_);
    if (chosen->length < wanted) failed_ = true;
    return *chosen;
}

}  // namespace quelmarin
