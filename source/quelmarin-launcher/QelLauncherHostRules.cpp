// The rules that turn what the host reports into versions and texts; nothing
// here calls the host.

#include "quelmarin-launcher/QelLauncherHost.h"

#include <string>

namespace quelmarin {

namespace {
const wchar_t* const kHostName = L"Creo ";
const wchar_t* const kMajorSuffix = L".0";
// From this major version on the date code is itself a dotted version.
constexpr int kLastDateCodeMajor = 4;
}  // namespace

int CreoMajorVersionOf(int releaseNumber) {
    if (releaseNumber < 31) return 1;
    switch (releaseNumber) {
        case 31: return 2;
        case 33: return 3;
        case 34: return 4;
        case 35: return 5;
        default: return 0;  // 32, and releases after the last known one
    }
}

QelString HostVersionTextOf(int major) {
    if (major <= 0) return QelString();
    return QelString(kHostName) + std::to_wstring(major) + kMajorSuffix;
}

QelVersion HostVersionOf(int major, const QelString& dateCode) {
    // The host's own texts, but parsed only: a date code never names a file.
    if (major > kLastDateCodeMajor) return QelVersion::ParseText(dateCode);
    return QelVersion::ParseText(QelString(std::to_wstring(major)) + L" " + dateCode);
}

QelString ProductWordOf(const QelString& hostVersionText) {
    return hostVersionText.Substr(0, hostVersionText.find(L' ')).MakeLower();
}

}  // namespace quelmarin
