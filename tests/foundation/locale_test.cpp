/*
 * Tests QelLocaleInfo against the simulated Windows locale functions of the platform layer. A
 * QelLocaleInfo built with no arguments reads fifteen values of the system default locale, one
 * GetLocaleInfoEx call each, and CallLog records every call. Overrides let a test change one
 * value, make one value fail with a chosen last error, or make every call fail. The fixture resets
 * both the simulated locale and the call log before and after each test, so one test's settings
 * and recorded calls cannot reach the next.
 */
#include "common/foundation/QelLocaleInfo.h"
#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinLastError.h"
#include "platform/windows/WinLocale.h"

#include <gtest/gtest.h>

#include <string>

using quelmarin::QelLocaleInfo;
using quelmarin::QelString;
namespace platform = quelmarin::platform;

namespace {

class LocaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ResetLocale();
        platform::CallLog::Clear();
    }
    void TearDown() override {
        platform::ResetLocale();
        platform::CallLog::Clear();
    }
};

// These expected values are what the simulated locale supplies after ResetLocale.
TEST_F(LocaleTest, ReadsTheFifteenValuesOfTheSystemDefaultLocaleInOrder) {
    const QelLocaleInfo info;
    EXPECT_EQ(info.GetDecimalSeparator(), L".");
    EXPECT_EQ(info.GetDigits(), 2);
    EXPECT_EQ(info.GetThousandSeparator(), L",");
    EXPECT_EQ(info.GetGrouping(), L"3;0");
    EXPECT_EQ(info.GetNegativeSign(), L"-");
    EXPECT_EQ(info.GetLeadingZero(), L"1");
    EXPECT_EQ(info.GetListSeparator(), L",");
    EXPECT_EQ(info.GetMeasure(), L"1");
    EXPECT_EQ(info.GetNativeDigits(), L"0123456789");
    EXPECT_EQ(info.GetCurrency(), L"$");
    EXPECT_EQ(info.GetCurrencyDigits(), 2);
    EXPECT_EQ(info.GetShortTime(), L"h:mm tt");
    EXPECT_EQ(info.GetTimeFormat(), L"h:mm:ss tt");
    EXPECT_EQ(info.GetShortDate(), L"M/d/yyyy");
    EXPECT_EQ(info.GetLongDate(), L"dddd, MMMM d, yyyy");

    // Each recorded detail is the locale name followed by the requested value type. The fifteen
    // types must appear exactly once and in exactly this sequence.
    const unsigned long order[] = {14, 17, 15, 16, 81, 18, 12, 13, 19, 20, 25, 121, 4099, 31, 32};
    const auto calls = platform::CallLog::Calls(L"GetLocaleInfoEx");
    ASSERT_EQ(calls.size(), 15u);
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].detail, std::wstring(L"!x-sys-default-locale ") + std::to_wstring(order[i]));
    }
}

TEST_F(LocaleTest, TakesTheSystemsOwnSettings) {
    platform::SetLocaleListSeparator(L";");
    platform::SetLocaleValue(platform::LOCALE_IDIGITS, L"4");
    platform::SetLocaleValue(platform::LOCALE_ICURRDIGITS, L"none");  // no number reads 0
    platform::SetLocaleValue(platform::LOCALE_SDECIMAL, L",");
    const QelLocaleInfo info;
    EXPECT_EQ(info.GetListSeparator(), L";");
    EXPECT_EQ(info.GetDigits(), 4);
    EXPECT_EQ(info.GetCurrencyDigits(), 0);
    EXPECT_EQ(info.GetDecimalSeparator(), L",");
}

TEST_F(LocaleTest, ValuesTheSystemCannotSupplyStayEmpty) {
    // 511 characters fit the buffer with their terminating zero; 512 do not.
    const std::wstring fits(511, L'x');
    platform::SetLocaleValue(platform::LOCALE_SLONGDATE, fits);
    platform::SetLocaleValue(platform::LOCALE_SSHORTDATE, std::wstring(512, L'y'));
    platform::SetLocaleValueFailure(platform::LOCALE_SLIST, platform::ERROR_INVALID_FLAGS);
    // A failing numeric value leaves its number at 0.
    platform::SetLocaleValueFailure(platform::LOCALE_IDIGITS, platform::ERROR_INSUFFICIENT_BUFFER);
    const QelLocaleInfo info;
    EXPECT_EQ(info.GetLongDate(), fits);
    EXPECT_EQ(info.GetShortDate(), L"");
    EXPECT_EQ(info.GetListSeparator(), L"");
    EXPECT_EQ(info.GetDigits(), 0);
    EXPECT_EQ(info.GetCurrency(), L"$");  // the other values are still read

    // With every call failing, text values come back empty and numbers come back as 0.
    platform::SetLocaleFailure(true);
    const QelLocaleInfo nothing;
    EXPECT_EQ(nothing.GetDecimalSeparator(), L"");
    EXPECT_EQ(nothing.GetListSeparator(), L"");
    EXPECT_EQ(nothing.GetCurrencyDigits(), 0);
}

// ReadText and ReadNumber return the code for the simulated last error: insufficient buffer gives
// 8 (Line Too Long), invalid flags gives 9 (Bad Context), and invalid parameter gives 3 (Bad
// Inputs). On those failures neither output argument is touched.
TEST_F(LocaleTest, ReadFailuresMapToCodes) {
    struct Case {
        unsigned long lastError;
        int code;
        int64_t numberAfter;  // starting from 77
    };
    const Case cases[] = {
        {platform::ERROR_INSUFFICIENT_BUFFER, 8, 77},
        {platform::ERROR_INVALID_FLAGS, 9, 77},
        {platform::ERROR_INVALID_PARAMETER, 3, 77},
        // An unmapped reason counts as success with an empty text, which reads 0.
        {platform::ERROR_ACCESS_DENIED, 0, 0},
    };
    const QelString locale(platform::LOCALE_NAME_SYSTEM_DEFAULT);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastError);
        platform::SetLocaleValueFailure(platform::LOCALE_IDIGITS, c.lastError);
        QelString text(L"before");
        EXPECT_EQ(QelLocaleInfo::ReadText(locale, platform::LOCALE_IDIGITS, text), c.code);
        EXPECT_EQ(text, L"before");
        // In the access-denied case ReadNumber parses an empty text and overwrites 77 with 0,
        // while ReadText has left its own argument untouched.
        int64_t number = 77;
        EXPECT_EQ(QelLocaleInfo::ReadNumber(locale, platform::LOCALE_IDIGITS, number), c.code);
        EXPECT_EQ(number, c.numberAfter);

        platform::SetLastError(c.lastError);
        // ErrorFromResult takes a call's return value. A result of 0 means failure and maps the
        // last error, while a non-zero count such as 3 is success.
        EXPECT_EQ(QelLocaleInfo::ErrorFromResult(0), c.code);
        EXPECT_EQ(QelLocaleInfo::ErrorFromResult(3), 0);
    }

    // An unknown locale name is a bad parameter.
    QelString text;
    EXPECT_EQ(QelLocaleInfo::ReadText(QelString(L"xx-nowhere"), platform::LOCALE_SLIST, text), 3);
    platform::ResetLocale();
    // Starting at -5 shows the number is really overwritten with the default 2, once ResetLocale
    // has removed the failure set in the loop.
    int64_t number = -5;
    EXPECT_EQ(QelLocaleInfo::ReadNumber(locale, platform::LOCALE_ICURRDIGITS, number), 0);
    EXPECT_EQ(number, 2);
}

}  // namespace
