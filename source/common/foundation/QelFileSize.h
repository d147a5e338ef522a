#pragma once

#include <cstdint>

#include "common/foundation/QelString.h"

namespace quelmarin {

// A byte count of a file or of a folder's files, with unsigned 64-bit
// arithmetic (sums and differences wrap modulo 2^64). A file that cannot be
// opened or sized has the count with all bits set (UNMEASURED); that is an
// ordinary value for the arithmetic, so a sum over several files adds only
// the measured ones (IsMeasured).
class QelFileSize {
public:
    static constexpr std::uint64_t UNMEASURED = ~std::uint64_t{0};

    QelFileSize() = default;
    QelFileSize(const QelFileSize&) = default;
    QelFileSize& operator=(const QelFileSize&) = default;
    explicit QelFileSize(std::uint64_t bytes) : bytes_(bytes) {}
    // The size of the file at that path (ReadFileSize).
    explicit QelFileSize(const QelString& path);

    // The size of an existing, readable file; UNMEASURED for anything else
    // (missing, locked or unreadable files, folders).
    static std::uint64_t ReadFileSize(const QelString& path);

    std::uint64_t GetBytes() const { return bytes_; }
    bool IsMeasured() const { return bytes_ != UNMEASURED; }
    double GetKilobytes() const;
    double GetMegabytes() const;
    double GetGigabytes() const;

    bool operator==(const QelFileSize& other) const { return bytes_ == other.bytes_; }
    bool operator!=(const QelFileSize& other) const { return bytes_ != other.bytes_; }
    bool operator<(const QelFileSize& other) const { return bytes_ < other.bytes_; }
    QelFileSize operator+(const QelFileSize& other) const { return QelFileSize(bytes_ + other.bytes_); }
    QelFileSize operator-(const QelFileSize& other) const { return QelFileSize(bytes_ - other.bytes_); }
    QelFileSize& operator+=(const QelFileSize& other);
    QelFileSize& operator-=(const QelFileSize& other);

private:
    std::uint64_t bytes_ = 0;
};

}  // namespace quelmarin
