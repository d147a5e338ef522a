/*
 * Checks the locale layer's reads against English-system defaults, Windows buffer and error rules,
 * and values or failures the test sets; the fixture resets locale settings and the call log around
 * each test so overrides never leak between tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "CallLogRecording.h"
#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinLastError.h"
#include "platform/windows/WinLocale.h"

namespace pf = quelmarin::platform;

namespace {

class Locale : public ::testing::Test {
    quelmarin::testing::CallLogRecording recording_;

protected:
    void SetUp() override {
        pf::ResetLocale();
        pf::CallLog::Clear();
    }
    void TearDown() override {
        pf::ResetLocale();
        pf::CallLog::Clear();
    }

    // The count returned includes the terminating null, so "2" comes back as 2 and is cut to one
    // character; a zero return, meaning failure, gives the marker "<failed>".
    static std::wstring Read(unsigned long code) {
        wchar_t buffer[512];
        const int written = pf::GetLocaleInfoEx(pf::LOCALE_NAME_SYSTEM_DEFAULT, code, buffer, 512);
        return written > 0 ? std::wstring(buffer, static_cast<size_t>(written - 1)) : L"<failed>";
    }
};

TEST_F(Locale, DefaultsAreThoseOfAnEnglishSystem) {
    std::wstring separator;
    EXPECT_TRUE(pf::GetLocaleListSeparator(separator));
    EXPECT_EQ(separator, L",");
    EXPECT_TRUE(pf::GetLocaleDecimalSeparator(separator));
    EXPECT_EQ(separator, L".");
    EXPECT_TRUE(pf::GetLocaleThousandSeparator(separator));
    EXPECT_EQ(separator, L",");
    EXPECT_EQ(Read(pf::LOCALE_IDIGITS), L"2");
    EXPECT_EQ(Read(pf::LOCALE_SGROUPING), L"3;0");
    EXPECT_EQ(Read(pf::LOCALE_SNEGATIVESIGN), L"-");
    EXPECT_EQ(Read(pf::LOCALE_STIMEFORMAT), L"h:mm:ss tt");
    // The fixture cleared the log, so the first logged GetLocaleInfoEx call is the one
    // GetLocaleListSeparator made above.
    EXPECT_EQ(pf::CallLog::Calls(L"GetLocaleInfoEx")[0].detail, L"!x-sys-default-locale 12");
}

TEST_F(Locale, FollowsTheWindowsBufferRules) {
    wchar_t buffer[512];
    // A null buffer of size zero asks for the length needed, null included; "," needs 2, so a
    // buffer of 2 fits, while 5 is too small for the long date and gives 0.
    EXPECT_EQ(pf::GetLocaleInfoEx(pf::LOCALE_NAME_SYSTEM_DEFAULT, pf::LOCALE_SLONGDATE, nullptr, 0), 19);
    EXPECT_EQ(pf::GetLocaleInfoEx(pf::LOCALE_NAME_SYSTEM_DEFAULT, pf::LOCALE_SLIST, buffer, 2), 2);
    EXPECT_EQ(pf::GetLocaleInfoEx(pf::LOCALE_NAME_SYSTEM_DEFAULT, pf::LOCALE_SLONGDATE, buffer, 5), 0);
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_INSUFFICIENT_BUFFER);

    // 511 characters fit a buffer of 512; 512 do not.
    pf::SetLocaleValue(pf::LOCALE_SSHORTDATE, std::wstring(511, L'd'));
    EXPECT_EQ(Read(pf::LOCALE_SSHORTDATE).size(), 511u);
    pf::SetLocaleValue(pf::LOCALE_SSHORTDATE, std::wstring(512, L'd'));
    EXPECT_EQ(Read(pf::LOCALE_SSHORTDATE), L"<failed>");
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_INSUFFICIENT_BUFFER);

    // An unknown value code fails with ERROR_INVALID_FLAGS, an unknown locale name with
    // ERROR_INVALID_PARAMETER.
    EXPECT_EQ(Read(9999), L"<failed>");
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_INVALID_FLAGS);
    EXPECT_EQ(pf::GetLocaleInfoEx(L"xx-nowhere", pf::LOCALE_SLIST, buffer, 512), 0);
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_INVALID_PARAMETER);
}

TEST_F(Locale, TestsSetValuesAndFailures) {
    pf::SetLocaleListSeparator(L";");
    std::wstring separator;
    EXPECT_TRUE(pf::GetLocaleListSeparator(separator));
    EXPECT_EQ(separator, L";");

    // A failure set for one value makes its getter return false and set the last error without
    // touching the output string; other values still read normally.
    pf::SetLocaleValueFailure(pf::LOCALE_SLIST, pf::ERROR_INVALID_FLAGS);
    separator = L"kept";
    EXPECT_FALSE(pf::GetLocaleListSeparator(separator));
    EXPECT_EQ(separator, L"kept");
    EXPECT_EQ(pf::GetLastError(), pf::ERROR_INVALID_FLAGS);
    EXPECT_EQ(Read(pf::LOCALE_SDECIMAL), L".");

    // A general failure makes every read fail; ResetLocale clears it together with the earlier ";"
    // override.
    pf::SetLocaleFailure(true);
    EXPECT_FALSE(pf::GetLocaleDecimalSeparator(separator));
    pf::ResetLocale();
    EXPECT_TRUE(pf::GetLocaleListSeparator(separator));
    EXPECT_EQ(separator, L",");
}

}  // namespace
