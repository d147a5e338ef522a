#pragma once

#include <string>

namespace quelmarin {
namespace platform {

// Locale value codes (the numbers Windows gives them).
constexpr unsigned long LOCALE_SLIST = 12;
constexpr unsigned long LOCALE_IMEASURE = 13;
constexpr unsigned long LOCALE_SDECIMAL = 14;
constexpr unsigned long LOCALE_STHOUSAND = 15;
constexpr unsigned long LOCALE_SGROUPING = 16;
constexpr unsigned long LOCALE_IDIGITS = 17;
constexpr unsigned long LOCALE_ILZERO = 18;
constexpr unsigned long LOCALE_SNATIVEDIGITS = 19;
constexpr unsigned long LOCALE_SCURRENCY = 20;
constexpr unsigned long LOCALE_ICURRDIGITS = 25;
constexpr unsigned long LOCALE_SSHORTDATE = 31;
constexpr unsigned long LOCALE_SLONGDATE = 32;
constexpr unsigned long LOCALE_SNEGATIVESIGN = 81;
constexpr unsigned long LOCALE_SSHORTTIME = 121;
constexpr unsigned long LOCALE_STIMEFORMAT = 4099;

// The name that stands for the system's default locale.
extern const wchar_t* const LOCALE_NAME_SYSTEM_DEFAULT;  // "!x-sys-default-locale"

// Reads one locale value, with the Windows buffer rules: the buffer size
// counts wide characters including the terminating zero; the result is the
// number of characters written including that zero, or 0 on failure with the
// thread's last error set (ERROR_INSUFFICIENT_BUFFER when the value does not
// fit, ERROR_INVALID_FLAGS for an unknown value code, ERROR_INVALID_PARAMETER
// for an unknown locale name or a missing buffer). A buffer size of 0 asks for
// the size needed. Known names: the system default name and an empty text
// (the user's locale, the same values here).
int GetLocaleInfoEx(const std::wstring& localeName, unsigned long valueCode, wchar_t* buffer, int bufferSize);

// The system default locale's list separator; false when it cannot be read.
bool GetLocaleListSeparator(std::wstring& separator);
// The system default locale's number settings.
bool GetLocaleDecimalSeparator(std::wstring& separator);
bool GetLocaleThousandSeparator(std::wstring& separator);

// Test controls. The defaults are those of an English (United States) system:
// list separator ",", decimal ".", thousands ",", grouping "3;0", and so on.
void SetLocaleValue(unsigned long valueCode, const std::wstring& value);
void SetLocaleListSeparator(const std::wstring& separator);
void SetLocaleDecimalSeparator(const std::wstring& separator);
// Makes one value unreadable: its reads fail with the given last error.
void SetLocaleValueFailure(unsigned long valueCode, unsigned long lastError);
// Makes every read fail (the last error then is ERROR_INVALID_PARAMETER).
void SetLocaleFailure(bool fail);
// Back to the defaults, no failures.
void ResetLocale();

}  // namespace platform
}  // namespace quelmarin
