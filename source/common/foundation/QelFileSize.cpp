/*
 * Measures a file through the platform size query and does byte arithmetic on the count. A failed
 * query becomes UNMEASURED. The unit getters divide by powers of 1024, so 1536 bytes is 1.5
 * kilobytes.
 */
#include "common/foundation/QelFileSize.h"

#include "platform/windows/WinFileSystem.h"

namespace quelmarin {

QelFileSize::QelFileSize(const QelString& path) : bytes_(ReadFileSize(path)) {}

std::uint64_t QelFileSize::ReadFileSize(const QelString& path) {
    std::uint64_t size = 0;
    if (!platform::GetFileSize(path, size)) return UNMEASURED;
    return size;
}

double QelFileSize::GetKilobytes() const { return static_cast<double>(bytes_) / 1024.0; }

double QelFileSize::GetMegabytes() const { return static_cast<double>(bytes_) / 1048576.0; }

double QelFileSize::GetGigabytes() const { return static_cast<double>(bytes_) / 1073741824.0; }

QelFileSize& QelFileSize::operator+=(const QelFileSize& other) {
    bytes_ += other.bytes_;
    return *this;
}

QelFileSize& QelFileSize::operator-=(const QelFileSize& other) {
    // Unsigned subtraction: taking 20 from 10 wraps to 2^64 - 10 instead of going negative.
    bytes_ -= other.bytes_;
    return *this;
}

}  // namespace quelmarin
