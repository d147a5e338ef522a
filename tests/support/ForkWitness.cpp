#include "ForkWitness.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

namespace quelmarin {
namespace testing {

namespace {

// Children forked at once, each from a thread of its own.
constexpr int kThreads = 2;
constexpr size_t kChildStack = 64 * 1024;

// What a child saw, written into the memory it shares with the thread that
// forked it (which waits until the child has ended).
struct Sight {
    static constexpr int kMost = 64;
    int count = 0;
    int descriptors[kMost];
    char targets[kMost][256];
};

// Writes "/proc/self/fd/<descriptor>" without any library call.
void FdLink(int descriptor, char* out) {
    const char prefix[] = "/proc/self/fd/";
    size_t at = 0;
    for (; prefix[at] != '\0'; ++at) out[at] = prefix[at];
    char digits[16];
    int length = 0;
    do {
        digits[length++] = static_cast<char>('0' + descriptor % 10);
        descriptor /= 10;
    } while (descriptor > 0);
    while (length > 0) out[at++] = digits[--length];
    out[at] = '\0';
}

struct LinuxDirent {
    unsigned long long inode;
    long long offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

// The child: only system calls, no allocation, no lock. It lists its own
// descriptors and notes those without close-on-exec, then ends.
int LookAtDescriptors(void* argument) {
    Sight& sight = *static_cast<Sight*>(argument);
    const int listing = static_cast<int>(::syscall(SYS_openat, AT_FDCWD, "/proc/self/fd",
                                                   O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (listing < 0) return 2;
    alignas(8) char buffer[4096];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, listing, buffer, sizeof buffer);
        if (got <= 0) break;
        for (long at = 0; at < got;) {
            const LinuxDirent* entry = reinterpret_cast<const LinuxDirent*>(buffer + at);
            at += entry->length;
            int descriptor = 0;
            const char* c = entry->name;
            if (*c < '0' || *c > '9') continue;
            for (; *c >= '0' && *c <= '9'; ++c) descriptor = descriptor * 10 + (*c - '0');
            if (descriptor <= 2 || descriptor == listing) continue;
            const long flags = ::syscall(SYS_fcntl, descriptor, F_GETFD);
            if (flags < 0 || (flags & FD_CLOEXEC) != 0 || sight.count == Sight::kMost) continue;
            char link[40];
            FdLink(descriptor, link);
            char* target = sight.targets[sight.count];
            const long length = ::syscall(SYS_readlink, link, target, sizeof sight.targets[0] - 1);
            target[length < 0 ? 0 : length] = '\0';
            sight.descriptors[sight.count++] = descriptor;
        }
    }
    ::syscall(SYS_close, listing);
    return 0;
}

// The descriptors of this process that a program it starts would receive.
std::set<int> WithoutCloseOnExec() {
    std::set<int> open;
    DIR* listing = ::opendir("/proc/self/fd");
    if (listing == nullptr) return open;
    while (const dirent* entry = ::readdir(listing)) {
        char* end = nullptr;
        const long descriptor = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0') continue;
        const int flags = ::fcntl(static_cast<int>(descriptor), F_GETFD);
        if (flags >= 0 && (flags & FD_CLOEXEC) == 0) open.insert(static_cast<int>(descriptor));
    }
    ::closedir(listing);
    return open;
}

}  // namespace

ForkWitness::ForkWitness() : inherited_(WithoutCloseOnExec()) {
    for (int i = 0; i < kThreads; ++i) {
        threads_.emplace_back([this] {
            std::vector<char> stack(kChildStack);
            while (!stop_) Fork(stack);
        });
    }
}

ForkWitness::~ForkWitness() {
    stop_ = true;
    for (std::thread& thread : threads_) thread.join();
}

void ForkWitness::Fork(std::vector<char>& stack) {
    Sight sight;
    bool counted = false;
    pid_t child = -1;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        counted = running_;
        if (counted) ++inFlight_;
        // The child shares this memory and gets a copy of the process's
        // descriptors, as a forked child does; this thread waits until it
        // has ended.
        child = ::clone(LookAtDescriptors, stack.data() + stack.size(), CLONE_VM | CLONE_VFORK | SIGCHLD, &sight);
    }
    int status = -1;
    if (child > 0) {
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (!counted) return;
    if (--inFlight_ == 0) settled_.notify_all();
    if (child <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return;
    ++children_;
    for (int i = 0; i < sight.count; ++i) {
        if (inherited_.count(sight.descriptors[i]) != 0) continue;
        received_.push_back(std::to_string(sight.descriptors[i]) + " " + sight.targets[i]);
    }
}

void ForkWitness::WhileRunning(const std::function<void()>& prepare, const std::function<void()>& call,
                               size_t children) {
    const size_t wanted = Children() + children;
    while (Children() < wanted) {
        prepare();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            running_ = true;
        }
        call();
        // Once this is set, no child forked while the call ran is still to
        // be forked: what the test opens next reaches only children not
        // counted.
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
    }
    // Every counted child has been looked at.
    std::unique_lock<std::mutex> lock(mutex_);
    settled_.wait(lock, [this] { return inFlight_ == 0; });
}

std::vector<std::string> ForkWitness::ReceivedWhileRunning(const std::function<void()>& prepare,
                                                           const std::function<void()>& call, size_t children) {
    const size_t before = Received().size();
    WhileRunning(prepare, call, children);
    std::vector<std::string> received = Received();
    received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(before));
    return received;
}

std::vector<std::string> ForkWitness::Received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

size_t ForkWitness::Children() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return children_;
}

}  // namespace testing
}  // namespace quelmarin
