#include "common/server/QelServerTransferDescriptors.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <thread>

#include "QelBuildConfig.h"
#include "common/server/QelSystemCallFilter.h"
#include "platform/windows/WinRegularFile.h"

namespace quelmarin {

namespace {

curl_socket_t OpenSocket(void*, curlsocktype, struct curl_sockaddr* address) {
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// The system's bundle of authorities: libcurl's own default; empty when it
// names none.
std::string SystemBundlePath() {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    if (info == nullptr || info->age < CURLVERSION_SEVENTH || info->cainfo == nullptr) return std::string();
    return info->cainfo;
}

// The whole file, read through a close-on-exec descriptor; false when it
// cannot be read.
bool ReadWhole(const std::string& path, std::string& bytes) {
    const int file = platform::OpenRegularFile(path, O_RDONLY);
    return file >= 0 && platform::ReadToEndAndClose(file, bytes);
}

// Has libcurl trust, on one side of the transfer (the server's or the
// proxy's), the authorities of these bytes alone; bytes that could not be
// read leave that side's bundle named as it was.
void TrustBundleBytes(CURL* curl, CURLoption blobOption, CURLoption folderOption, bool read, std::string& bytes) {
    if (!read) return;
    struct curl_blob blob {};
    blob.data = &bytes[0];
    blob.len = bytes.size();
    blob.flags = CURL_BLOB_COPY;
    curl_easy_setopt(curl, blobOption, &blob);
    curl_easy_setopt(curl, folderOption, static_cast<char*>(nullptr));
}

// Makes socketpair(2) fail with EMFILE on the calling thread, and on it
// alone, for the rest of its life; false when the system cannot. Nothing is
// installed where the thread already runs under a filter, or where that
// cannot be told: a sandbox may run the host under one that kills the
// process for installing another.
bool RefuseSocketPairsOnThisThread() {
    const unsigned int architecture = SystemCallArchitecture();
    if (architecture == 0 || !RunsUnfiltered()) return false;
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, architecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socketpair, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EMFILE & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    return InstallThreadFilter(filter, sizeof filter / sizeof filter[0]);
}

// A multi handle without libcurl's wakeup pair, made on a thread of its
// own; with the pair, as libcurl makes it, where the system cannot refuse
// it there or a filter is already in force; null when libcurl cannot make
// one.
CURLM* MultiWithoutWakeupPair() {
    CURLM* multi = nullptr;
    try {
        std::thread maker([&multi] {
            RefuseSocketPairsOnThisThread();
            multi = curl_multi_init();
        });
        maker.join();
    } catch (...) {
        // No thread to be had: the handle as curl_easy_perform makes it.
        multi = curl_multi_init();
    }
    return multi;
}

}  // namespace

void OpenTransferDescriptorsCloseOnExec(CURL* curl) {
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &OpenSocket);
    // A proxy is checked against the system's authorities; the servers
    // against the build's own bundle where it names one, else the system's.
    std::string system;
    const std::string systemPath = SystemBundlePath();
    const bool systemRead = !systemPath.empty() && ReadWhole(systemPath, system);
    TrustBundleBytes(curl, CURLOPT_PROXY_CAINFO_BLOB, CURLOPT_PROXY_CAPATH, systemRead, system);
    if (QEL_CA_BUNDLE[0] == '\0') {
        TrustBundleBytes(curl, CURLOPT_CAINFO_BLOB, CURLOPT_CAPATH, systemRead, system);
    } else {
        std::string own;
        TrustBundleBytes(curl, CURLOPT_CAINFO_BLOB, CURLOPT_CAPATH, ReadWhole(QEL_CA_BUNDLE, own), own);
    }
}

CURLcode PerformTransfer(CURL* curl) {
    CURLM* multi = MultiWithoutWakeupPair();
    if (multi == nullptr) return CURLE_OUT_OF_MEMORY;
    CURLMcode code = curl_multi_add_handle(multi, curl);
    CURLcode result = CURLE_OK;
    // As curl_easy_perform runs its own multi handle: wait up to a second
    // for something to do, do it, until the transfer has ended.
    for (bool done = code != CURLM_OK; !done;) {
        int running = 0;
        code = curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        if (code == CURLM_OK) code = curl_multi_perform(multi, &running);
        if (code != CURLM_OK) break;
        if (running == 0) {
            int left = 0;
            if (const CURLMsg* message = curl_multi_info_read(multi, &left)) {
                result = message->data.result;
                done = true;
            }
        }
    }
    if (code != CURLM_OK) result = code == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_BAD_FUNCTION_ARGUMENT;
    curl_multi_remove_handle(multi, curl);
    curl_multi_cleanup(multi);
    return result;
}

}  // namespace quelmarin
