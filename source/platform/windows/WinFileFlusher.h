#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows/WinFileDurability.h"

namespace quelmarin {
namespace platform {

// Puts files on the disk through the handles that wrote them, many at once.
// A writer hands each file it has finished, still open, and goes on with the
// next; one of a pool of threads flushes it (FlushFileBuffers on that
// handle; fsync here) and closes it. So the flushes overlap each other and
// the writing, and a device with a volatile cache merges the cache flushes
// that wait together (one flush after another costs one cache flush each).
// The files go to the threads in batches, half the files that may be open
// at once (and all that wait when the writer has to wait for a handle, or
// waits for them): while one batch is flushed, the writer fills the next.
// The flushes of a batch then wait together for one commit of the file
// system's journal; flushed one by one as they came, they kept the journal
// committing all the time, and the writing waited on its commits (a build
// of 2,000 files of 100 KB took 1.0 s to prepare that way, 0.5 s in
// batches, on the same disk).
// A write the system failed to put on the disk is reported on the handle
// that wrote it, however long the system kept the file in memory; a new
// handle opened later may no longer learn of it.
//
// The threads belong to the flusher: they are started as files come, up to
// kFlushThreads, and call nothing but the system's flush and close and the
// call log; nothing they do throws out of them. Finish (or the destructor)
// joins them. When no thread can be started, the writer's thread flushes
// the files itself.
//
// At most kFilesOpenAtOnce handed files are open at once, and never more
// than an eighth of the process's descriptor limit, so the files in flight
// leave the rest of the process its descriptors: Hand waits while that many
// are open. A writer whose next open fails for want of descriptors (EMFILE,
// ENFILE) calls GiveBackHandles, which waits for the files in flight and
// keeps fewer open from then on.
//
// Each flush is recorded as "FlushFileBuffers" with the file's path. Used by
// one writer at a time.
class FileFlusher {
public:
    // Measured writing 8,000 files of 130 bytes and flushing each as it was
    // written, on a loop-mounted ext4 image: 0.3 to 0.5 s from 128 threads,
    // 0.4 to 0.8 s from 64, 0.6 to 1.0 s from 32, 4 to 6 s one after
    // another; 256 threads gained nothing. Holding two files per thread
    // kept the threads busy; more gained nothing.
    static constexpr size_t kFlushThreads = 128;
    static constexpr size_t kFilesOpenAtOnce = 256;

    FileFlusher();
    // Finishes: waits for every file handed, and joins the threads.
    ~FileFlusher();
    FileFlusher(const FileFlusher&) = delete;
    FileFlusher& operator=(const FileFlusher&) = delete;

    // Takes an open stream, written and with its buffers written out (or
    // unbuffered): it is flushed and closed by a thread. False once a flush
    // has failed (this one or an earlier): the file is still taken and
    // closed, and the writer had better stop. Never after Finish.
    bool Hand(std::FILE* file);
    // The same for an open descriptor.
    bool Hand(int descriptor);
    // Waits until every file handed is flushed and closed; false when one
    // of them failed.
    bool Wait();
    // What a writer does when opening a file failed for want of
    // descriptors: waits until every file handed is closed, and from then
    // on keeps at most half as many open at once as were open (at least
    // one). False when none was open, so that waiting gave nothing back.
    bool GiveBackHandles();
    // Waits for every file handed and stops the threads. True when every
    // file was flushed and closed; else false, with the last error set to
    // the first failure's reason and FailedPath naming its file.
    bool Finish();
    // The Windows path of the first file whose flush or close failed.
    const std::wstring& FailedPath() const { return failedPath_; }
    // Its errno (0 while none failed).
    int FailedError() const { return error_; }
    // The files flushed so far.
    const FlushedFiles& Flushed() const { return flushed_; }
    // The most files open at once so far, and the threads started (for
    // tests and measurements).
    size_t MostOpen() const { return mostOpen_; }
    size_t Threads() const { return threads_.size(); }

private:
    struct Item {
        std::FILE* stream = nullptr;
        int descriptor = -1;
    };
    bool Take(const Item& item);
    // Lets the threads take the files waiting now, starting more threads
    // for them as needed; flushes them on this thread when none can be
    // started. Called with the mutex held through lock.
    void Release(std::unique_lock<std::mutex>& lock);
    bool Failed();
    void Run();
    // Flushes and closes one file; records its identity or its failure.
    void Flush(const Item& item);

    std::mutex mutex_;
    std::condition_variable handed_;  // a file waits, or the flusher stops
    std::condition_variable closed_;  // a handed file was closed
    std::deque<Item> waiting_;
    std::vector<std::thread> threads_;
    size_t idle_ = 0;      // threads waiting for a file
    size_t released_ = 0;  // the first files of waiting_ that threads may take
    size_t open_ = 0;      // files handed and not yet closed
    size_t limit_ = 1;     // the most files open at once
    size_t mostOpen_ = 0;
    bool stopping_ = false;
    bool failed_ = false;
    int error_ = 0;  // errno of the first failure
    std::wstring failedPath_;
    FlushedFiles flushed_;
};

}  // namespace platform
}  // namespace quelmarin
