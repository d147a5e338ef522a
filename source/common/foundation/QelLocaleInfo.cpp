/*
 * Fills a locale record from the system default locale. The constructor asks for each value by its
 * code, and ReadNumber goes through ReadText and then converts the text. ReadText turns a
 * zero-length answer into a result code through ErrorFromResult. The constructor ignores every
 * returned code, so a failed read leaves its field at the class's empty text or 0.
 */
#include "common/foundation/QelLocaleInfo.h"

#include "platform/windows/WinLastError.h"
#include "platform/windows/WinLocale.h"

namespace quelmarin {

namespace {

// Wide characters per read, counting the terminator. A value that does not fit makes the call
// return 0, which ErrorFromResult reports as LINE_TOO_LONG.
constexpr int kBufferSize = 512;

}  // namespace

QelLocaleInfo::QelLocaleInfo() {
    // Nobody is told about values the system cannot supply: they stay empty.
    const QelString locale(platform::LOCALE_NAME_SYSTEM_DEFAULT);
    ReadText(locale, platform::LOCALE_SDECIMAL, decimalSeparator_);
    ReadNumber(locale, platform::LOCALE_IDIGITS, digits_);
    ReadText(locale, platform::LOCALE_STHOUSAND, thousandSeparator_);
    ReadText(locale, platform::LOCALE_SGROUPING, grouping_);
    ReadText(locale, platform::LOCALE_SNEGATIVESIGN, negativeSign_);
    ReadText(locale, platform::LOCALE_ILZERO, leadingZero_);
    ReadText(locale, platform::LOCALE_SLIST, listSeparator_);
    ReadText(locale, platform::LOCALE_IMEASURE, measure_);
    ReadText(locale, platform::LOCALE_SNATIVEDIGITS, nativeDigits_);
    ReadText(locale, platform::LOCALE_SCURRENCY, currency_);
    ReadNumber(locale, platform::LOCALE_ICURRDIGITS, currencyDigits_);
    ReadText(locale, platform::LOCALE_SSHORTTIME, shortTime_);
    ReadText(locale, platform::LOCALE_STIMEFORMAT, timeFormat_);
    ReadText(locale, platform::LOCALE_SSHORTDATE, shortDate_);
    ReadText(locale, platform::LOCALE_SLONGDATE, longDate_);
}

QelError QelLocaleInfo::ReadText(const QelString& localeName, unsigned long valueCode, QelString& text) {
    wchar_t buffer[kBufferSize] = {};
    const int length = platform::GetLocaleInfoEx(localeName, valueCode, buffer, kBufferSize);
    // A length of 0 is the call's failure signal. The reason is taken from the thread's last error
    // right away, before any other call can replace it.
    if (length == 0) return ErrorFromResult(length);
    text = QelString(buffer);
    return QelError(QelErrorCode::NO_ERROR);
}

QelError QelLocaleInfo::ReadNumber(const QelString& localeName, unsigned long valueCode, int64_t& number) {
    QelString text;
    const QelError result = ReadText(localeName, valueCode, text);
    // The number is written only on success, so after a failed read the field keeps what it held
    // before (0 from the class).
    if (!result.IsError()) number = static_cast<int64_t>(text.ToInt());
    return result;
}

QelError QelLocaleInfo::ErrorFromResult(int result) {
    if (result != 0) return QelError(QelErrorCode::NO_ERROR);
    switch (platform::GetLastError()) {
        case platform::ERROR_INSUFFICIENT_BUFFER: return QelError(QelErrorCode::LINE_TOO_LONG);
        case platform::ERROR_INVALID_FLAGS: return QelError(QelErrorCode::BAD_CONTEXT);
        case platform::ERROR_INVALID_PARAMETER: return QelError(QelErrorCode::BAD_INPUTS);
        default: return QelError(QelErrorCode::NO_ERROR);
    }
}

}  // namespace quelmarin
