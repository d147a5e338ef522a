#pragma once

#include <cstdint>

#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"

namespace quelmarin {

// A snapshot of the system default locale's number, list, currency, date and
// time settings, read once when the record is built. A value the system does
// not supply stays empty (texts) or 0 (numbers).
class QelLocaleInfo {
public:
    QelLocaleInfo();

    QelString GetDecimalSeparator() const { return decimalSeparator_; }
    int64_t GetDigits() const { return digits_; }
    QelString GetThousandSeparator() const { return thousandSeparator_; }
    QelString GetGrouping() const { return grouping_; }
    QelString GetNegativeSign() const { return negativeSign_; }
    QelString GetLeadingZero() const { return leadingZero_; }
    QelString GetListSeparator() const { return listSeparator_; }
    QelString GetMeasure() const { return measure_; }
    QelString GetNativeDigits() const { return nativeDigits_; }
    QelString GetCurrency() const { return currency_; }
    int64_t GetCurrencyDigits() const { return currencyDigits_; }
    QelString GetShortTime() const { return shortTime_; }
    QelString GetTimeFormat() const { return timeFormat_; }
    QelString GetShortDate() const { return shortDate_; }
    QelString GetLongDate() const { return longDate_; }

    // One locale value as text; the text is left alone when the read fails.
    static QelError ReadText(const QelString& localeName, unsigned long valueCode, QelString& text);
    // One locale value read as text and converted; the number is left alone
    // when the text read reports an error.
    static QelError ReadNumber(const QelString& localeName, unsigned long valueCode, int64_t& number);
    // 0 for a non-zero call result; for 0, the reason the call left: 8 (the
    // value does not fit), 9 (unknown value code), 3 (bad parameter), else 0.
    static QelError ErrorFromResult(int result);

private:
    QelString decimalSeparator_;
    int64_t digits_ = 0;
    QelString thousandSeparator_;
    QelString grouping_;
    QelString negativeSign_;
    QelString leadingZero_;
    QelString listSeparator_;
    QelString measure_;
    QelString nativeDigits_;
    QelString currency_;
    int64_t currencyDigits_ = 0;
    QelString shortTime_;
    QelString timeFormat_;
    QelString shortDate_;
    QelString longDate_;
};

}  // namespace quelmarin
