// A host that a sandbox runs under a system-call filter which kills the
// process when another filter is installed: its transfers run all the same.
// Each runs in a child process (a death test) that puts itself under such a
// filter first.

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cstddef>
#include <iostream>
#include <string>

#include "common/server/QelServerHttpMessage.h"
#include "common/server/QelSystemCallFilter.h"
#include "http_fixture.h"

namespace quelmarin {
namespace {

using testing::FakeWebService;

// Puts the calling thread, and the threads it starts, under a filter that
// kills the process at any attempt to install another filter, through
// seccomp(2) or prctl(2); false when the system refuses it.
bool KillOnAnotherFilter() {
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SystemCallArchitecture(), 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_seccomp, 4, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_prctl, 0, 2),
        // The first argument's low half (both architectures are little-endian).
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, PR_SET_SECCOMP, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
    };
    return InstallThreadFilter(filter, sizeof filter / sizeof filter[0]);
}

class HttpFilteredHostTest : public testing::ServerFixture {
protected:
    // Under the filter: a request, then a download; the first code that is
    // not 0, else 0.
    int CodeOfTransfersUnderTheFilter() {
        if (!KillOnAnotherFilter()) {
            std::cerr << "the system refuses the filter" << std::endl;
            return 100;
        }
        std::ostringstream out;
        QelServerHttpMessage request(QelServerHttpMethod::GET, QelString(service_.Url("data")), L"",
                                     QelServerHttpContentType::JSON);
        int code = request.Send(false, out).GetCode();
        if (code == 0 && request.GetResponse() != L"{\"id\":5}") code = 101;
        QelServerHttpMessage download(QelServerHttpMethod::GET, QelString(service_.Url("build.zip")), L"",
                                      QelServerHttpContentType::JSON);
        if (code == 0) code = download.Download(QelFile(L"C:\\dl\\build.zip"), false, out).GetCode();
        if (code == 0 && ReadBytes("dl/build.zip") != "zip bytes") code = 102;
        std::cerr << out.str() << std::endl;
        return code;
    }

    FakeWebService service_;
};

TEST_F(HttpFilteredHostTest, TransfersRunUnderAFilterThatForbidsAnother) {
    if (SystemCallArchitecture() == 0) GTEST_SKIP() << "no filter is written for this architecture";
    service_.Answer("GET", "/data", 200, "{\"id\":5}");
    service_.Answer("GET", "/build.zip", 200, "zip bytes", "application/zip");
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(EndChild(CodeOfTransfersUnderTheFilter()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quelmarin
