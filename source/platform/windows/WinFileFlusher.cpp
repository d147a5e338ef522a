#include "platform/windows/WinFileFlusher.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"

namespace quelmarin {
namespace platform {

namespace {

// The most files the flusher keeps open at once: its own bound, and an
// eighth of the descriptors the process may hold, so that the rest of the
// process (the host among it) keeps the others.
size_t OpenFilesAllowed() {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return FileFlusher::kFilesOpenAtOnce;
    }
    const size_t share = static_cast<size_t>(limit.rlim_cur / 8);
    return std::max<size_t>(1, std::min(FileFlusher::kFilesOpenAtOnce, share));
}

// Blocks every signal in the thread that makes it, for as long as it lives,
// so that the threads started meanwhile start with every signal blocked:
// the process's signals stay with its own threads.
class SignalsBlocked {
public:
    SignalsBlocked() {
        sigset_t all;
        sigfillset(&all);
        blocked_ = ::pthread_sigmask(SIG_SETMASK, &all, &before_) == 0;
    }
    ~SignalsBlocked() {
        if (blocked_) ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t before_;
    bool blocked_ = false;
};

}  // namespace

FileFlusher::FileFlusher() : limit_(OpenFilesAllowed()) {}

FileFlusher::~FileFlusher() { Finish(); }

bool FileFlusher::Hand(std::FILE* file) {
    Item item;
    item.stream = file;
    return Take(item);
}

bool FileFlusher::Hand(int descriptor) {
    Item item;
    item.descriptor = descriptor;
    return Take(item);
}

bool FileFlusher::Take(const Item& item) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (open_ >= limit_) Release(lock);
    closed_.wait(lock, [this] { return open_ < limit_; });
    ++open_;
    mostOpen_ = std::max(mostOpen_, open_);
    try {
        waiting_.push_back(item);
    } catch (...) {
        // No memory to queue it: flushed here.
        lock.unlock();
        Flush(item);
        return !Failed();
    }
    if (waiting_.size() >= std::max<size_t>(1, limit_ / 2)) Release(lock);
    return !failed_;
}

void FileFlusher::Release(std::unique_lock<std::mutex>& lock) {
    released_ = waiting_.size();
    const size_t most = std::min(kFlushThreads, limit_);
    while (released_ > idle_ && threads_.size() < most) {
        try {
            const SignalsBlocked blocked;
            threads_.emplace_back([this] { Run(); });
            ++idle_;  // it takes a file as soon as it runs
        } catch (...) {
            // The system gives no more threads: those there are do the work.
            break;
        }
    }
    if (!threads_.empty()) {
        handed_.notify_all();
        return;
    }
    // No thread could be started: the files are flushed here.
    while (released_ > 0) {
        const Item item = waiting_.front();
        waiting_.pop_front();
        --released_;
        lock.unlock();
        Flush(item);
        lock.lock();
    }
}

bool FileFlusher::Failed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
}

void FileFlusher::Run() {
    for (;;) {
        Item item;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            handed_.wait(lock, [this] { return released_ > 0 || stopping_; });
            if (released_ == 0) return;
            item = waiting_.front();
            waiting_.pop_front();
            --released_;
            --idle_;
        }
        Flush(item);
        std::lock_guard<std::mutex> lock(mutex_);
        ++idle_;
    }
}

void FileFlusher::Flush(const Item& item) {
    const int descriptor = item.stream != nullptr ? ::fileno(item.stream) : item.descriptor;
    std::wstring path;
    if (CallLog::Enabled()) {
        try {
            path = PathOfOpenFile(descriptor);
            CallLog::Record(L"FlushFileBuffers", path);
        } catch (...) {
            // Not recorded, for want of memory; the flush goes on.
        }
    }
    int error = 0;
    if (item.stream != nullptr && std::fflush(item.stream) != 0) error = errno;
    if (error == 0 && ::fsync(descriptor) != 0) error = errno;
    struct stat status;
    const bool known = error == 0 && ::fstat(descriptor, &status) == 0;
    if (error != 0 && path.empty()) {
        try {
            path = PathOfOpenFile(descriptor);
        } catch (...) {
        }
    }
    const int closed = item.stream != nullptr ? std::fclose(item.stream) : ::close(descriptor);
    if (closed != 0 && error == 0) error = errno != 0 ? errno : EIO;

    std::lock_guard<std::mutex> lock(mutex_);
    --open_;
    if (error != 0 && !failed_) {
        failed_ = true;
        error_ = error;
        failedPath_.swap(path);
    } else if (error == 0 && known) {
        try {
            flushed_.insert(FileIdentity{static_cast<unsigned long long>(status.st_dev),
                                         static_cast<unsigned long long>(status.st_ino)});
        } catch (...) {
            // Left out, the file is flushed again by whoever asks: never lost.
        }
    }
    closed_.notify_all();
}

bool FileFlusher::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    Release(lock);
    closed_.wait(lock, [this] { return open_ == 0; });
    return !failed_;
}

bool FileFlusher::GiveBackHandles() {
    std::unique_lock<std::mutex> lock(mutex_);
    const size_t open = open_;
    if (open == 0) return false;
    Release(lock);
    closed_.wait(lock, [this] { return open_ == 0; });
    limit_ = std::max<size_t>(1, open / 2);
    return true;
}

bool FileFlusher::Finish() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        Release(lock);
        stopping_ = true;
    }
    handed_.notify_all();
    for (std::thread& thread : threads_) {
        if (!thread.joinable()) continue;
        try {
            thread.join();
        } catch (...) {
            // Only a thread that is not running can refuse a join.
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_) SetLastError(ErrorFromErrno(error_));
    return !failed_;
}

}  // namespace platform
}  // namespace quelmarin
