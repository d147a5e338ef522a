#pragma once
// Another program that a host starts while our code runs. Threads of the
// test fork children one after another, as a host's thread may at any
// moment, and each child tells which descriptors it holds without
// close-on-exec: those are exactly what the program it would exec next
// receives. A descriptor our code opens without close-on-exec (or makes
// close-on-exec only after it was opened, or duplicates without it) reaches
// a child forked while it is open, however briefly: the call under test is
// run again and again until enough children were forked while it ran.

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace quelmarin {
namespace testing {

class ForkWitness {
public:
    // Starts forking at once.
    ForkWitness();
    ~ForkWitness();
    ForkWitness(const ForkWitness&) = delete;
    ForkWitness& operator=(const ForkWitness&) = delete;

    // Runs prepare, then call, again and again, until at least `children`
    // more children were forked while call ran. Only those children count:
    // what the test itself opens in prepare is not looked at.
    void WhileRunning(const std::function<void()>& prepare, const std::function<void()>& call, size_t children);
    // The same, and what those children would have handed on (as Received
    // gives it): empty when our code kept every descriptor to itself.
    std::vector<std::string> ReceivedWhileRunning(const std::function<void()>& prepare,
                                                  const std::function<void()>& call, size_t children);

    // What the counted children would have handed on, "<descriptor> <what it
    // is>" each, less the descriptors the test process held without
    // close-on-exec before the witness began (its own, from whoever started
    // it).
    std::vector<std::string> Received() const;
    // How many children were counted so far.
    size_t Children() const;

private:
    void Fork(std::vector<char>& stack);

    std::set<int> inherited_;   // without close-on-exec when the witness began
    mutable std::mutex mutex_;  // held over each fork and each change of running_
    bool running_ = false;
    size_t children_ = 0;
    size_t inFlight_ = 0;  // counted children not yet looked at
    std::condition_variable settled_;
    std::vector<std::string> received_;
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

}  // namespace testing
}  // namespace quelmarin
