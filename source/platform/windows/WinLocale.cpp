/*
 * Keeps one process-wide table of locale values, guarded by one mutex, and answers GetLocaleInfoEx
 * from it with the Windows buffer rules, setting the thread's last error on each failure. The
 * separator readers call GetLocaleInfoEx with the system default name, so they see the same
 * values, the same failures and the same call log as any direct caller. The Set, failure and Reset
 * controls change the table under the same lock, so they may run while other threads read.
 */
#include "platform/windows/WinLocale.h"

#include <map>
#include <mutex>

#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinLastError.h"

namespace quelmarin {
namespace platform {

// GetLocaleInfoEx accepts only this name and the empty name; any other name fails with
// ERROR_INVALID_PARAMETER.
const wchar_t* const LOCALE_NAME_SYSTEM_DEFAULT = L"!x-sys-default-locale";

namespace {

// For one code, an entry in failures wins over its entry in values, and failAll wins over both.
struct LocaleState {
    std::map<unsigned long, std::wstring> values;
    std::map<unsigned long, unsigned long> failures;
    bool failAll = false;
};

std::map<unsigned long, std::wstring> DefaultValues() {
    return {
        {LOCALE_SLIST, L","},
        {LOCALE_IMEASURE, L"1"},
        {LOCALE_SDECIMAL, L"."},
        {LOCALE_STHOUSAND, L","},
        {LOCALE_SGROUPING, L"3;0"},
        {LOCALE_IDIGITS, L"2"},
        {LOCALE_ILZERO, L"1"},
        {LOCALE_SNATIVEDIGITS, L"0123456789"},
        {LOCALE_SCURRENCY, L"$"},
        {LOCALE_ICURRDIGITS, L"2"},
        {LOCALE_SSHORTDATE, L"M/d/yyyy"},
        {LOCALE_SLONGDATE, L"dddd, MMMM d, yyyy"},
        {LOCALE_SNEGATIVESIGN, L"-"},
        {LOCALE_SSHORTTIME, L"h:mm tt"},
        {LOCALE_STIMEFORMAT, L"h:mm:ss tt"},
    };
}

std::mutex& StateMutex() {
    static std::mutex m;
    return m;
}

LocaleState& State() {
    // Built on first use, and C++ makes that first construction happen once even when several
    // threads call at the same moment.
    static LocaleState state{DefaultValues(), {}, false};
    return state;
}

bool ReadValue(unsigned long valueCode, std::wstring& value) {
    // 512 wide characters including the zero; a longer value fails with ERROR_INSUFFICIENT_BUFFER,
    // and the reader then returns false.
    wchar_t buffer[512];
    int written = GetLocaleInfoEx(LOCALE_NAME_SYSTEM_DEFAULT, valueCode, buffer, 512);
    if (written == 0) return false;
    // written counts the terminating zero, so the value is one shorter: "," gives written 2 and
    // one character kept.
    value.assign(buffer, static_cast<size_t>(written - 1));
    return true;
}

}  // namespace

int GetLocaleInfoEx(const std::wstring& localeName, unsigned long valueCode, wchar_t* buffer, int bufferSize) {
    if (CallLog::Enabled()) {
        CallLog::Record(L"GetLocaleInfoEx", localeName + L" " + std::to_wstring(valueCode));
    }
    std::wstring value;
    {
        std::lock_guard<std::mutex> lock(StateMutex());
        LocaleState& state = State();
        // A null buffer passes when bufferSize is 0, since that call only asks for the size
        // needed.
        if (state.failAll || (localeName != LOCALE_NAME_SYSTEM_DEFAULT && !localeName.empty()) || bufferSize < 0 ||
            (bufferSize > 0 && buffer == nullptr)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        // The code's own failure comes before the unknown-code check, so a failure set for an
        // unknown code reports its own error rather than ERROR_INVALID_FLAGS.
        auto failure = state.failures.find(valueCode);
        if (failure != state.failures.end()) {
            SetLastError(failure->second);
            return 0;
        }
        auto found = state.values.find(valueCode);
        if (found == state.values.end()) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
        // The value is copied out so that the lock is released before the caller's buffer is
        // written.
        value = found->second;
    }
    // The zero counts: "3;0" needs 4, so bufferSize 3 fails and bufferSize 0 returns 4 without
    // writing.
    const int needed = static_cast<int>(value.size()) + 1;
    if (bufferSize == 0) return needed;
    if (needed > bufferSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    value.copy(buffer, value.size());
    buffer[value.size()] = L'\0';
    return needed;
}

bool GetLocaleListSeparator(std::wstring& separator) { return ReadValue(LOCALE_SLIST, separator); }

bool GetLocaleDecimalSeparator(std::wstring& separator) { return ReadValue(LOCALE_SDECIMAL, separator); }

bool GetLocaleThousandSeparator(std::wstring& separator) { return ReadValue(LOCALE_STHOUSAND, separator); }

void SetLocaleValue(unsigned long valueCode, const std::wstring& value) {
    std::lock_guard<std::mutex> lock(StateMutex());
    State().values[valueCode] = value;
    // Setting a value makes it readable again even if a failure was set for its code.
    State().failures.erase(valueCode);
}

void SetLocaleListSeparator(const std::wstring& separator) { SetLocaleValue(LOCALE_SLIST, separator); }

void SetLocaleDecimalSeparator(const std::wstring& separator) { SetLocaleValue(LOCALE_SDECIMAL, separator); }

void SetLocaleValueFailure(unsigned long valueCode, unsigned long lastError) {
    std::lock_guard<std::mutex> lock(StateMutex());
    State().failures[valueCode] = lastError;
}

void SetLocaleFailure(bool fail) {
    std::lock_guard<std::mutex> lock(StateMutex());
    State().failAll = fail;
}

void ResetLocale() {
    std::lock_guard<std::mutex> lock(StateMutex());
    // Replacing the whole state also clears every per-code failure and failAll.
    State() = LocaleState{DefaultValues(), {}, false};
}

}  // namespace platform
}  // namespace quelmarin
