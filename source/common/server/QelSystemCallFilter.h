#pragma once
// System-call filters (seccomp) of one thread. A filter holds for the thread
// that installs it and for the threads that thread starts afterwards, and
// ends with them; the process's other threads go on without it.

#include <linux/filter.h>

#include <cstddef>

namespace quelmarin {

// The system calls' architecture, as a filter reads it from a call's data;
// 0 where it is not known here.
unsigned int SystemCallArchitecture();

// Whether the calling thread is known to run under no filter: the
// "Seccomp:" line of its status, read through a close-on-exec descriptor,
// says 0. False where it says otherwise or cannot be read.
bool RunsUnfiltered();

// Puts the calling thread under the filter of these instructions, and
// takes it the right to gain privileges, as a filter asks; false when the
// system refuses, or where the architecture is not known here.
bool InstallThreadFilter(sock_filter* instructions, std::size_t count);

}  // namespace quelmarin
