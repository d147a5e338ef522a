#include "common/server/QelSystemCallFilter.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>

#include <string>

#include "platform/windows/WinRegularFile.h"

namespace quelmarin {

unsigned int SystemCallArchitecture() {
#if defined(__x86_64__)
    return AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    return AUDIT_ARCH_AARCH64;
#else
    return 0;
#endif
}

bool RunsUnfiltered() {
    // Not a system call that a filter already in force might itself refuse:
    // only an open and reads of the thread's own status.
    const int file = platform::OpenRegularFile("/proc/thread-self/status", O_RDONLY);
    std::string status;
    if (file < 0 || !platform::ReadToEndAndClose(file, status)) return false;
    const std::string line = "\nSeccomp:";
    const size_t found = status.find(line);
    if (found == std::string::npos) return false;
    const size_t value = status.find_first_not_of(" \t", found + line.size());
    return value != std::string::npos && status[value] == '0' &&
           (value + 1 == status.size() || status[value + 1] == '\n');
}

bool InstallThreadFilter(sock_filter* instructions, std::size_t count) {
    if (SystemCallArchitecture() == 0) return false;
    struct sock_fprog program {};
    program.len = static_cast<unsigned short>(count);
    program.filter = instructions;
    // Both hold for this thread alone, and end with it.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
}

}  // namespace quelmarin
