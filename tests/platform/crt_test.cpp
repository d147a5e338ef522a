/*
 * Exercises the time and number helpers that give Windows C-library results. The checks cover
 * turning times into fields, fields into times, formatting and parsing times, three-digit
 * exponents, and a clock that can be fixed. The fixture sets the zone, so results in local time
 * are known, and puts it back afterwards. It also resets the fixed clock on both sides of each
 * test, so no test can see another's clock.
 */
#include "platform/windows/WinCrt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using namespace quelmarin::platform;

namespace {

// Takes a calendar year and a month from 1; tm counts years from 1900 and months from 0, so 2021,
// 3 is stored as 121, 2.
std::tm MakeTm(int year, int mon, int mday, int hour, int min, int sec, int wday = 0, int yday = 0,
               int isdst = 0) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = mon - 1;
    t.tm_mday = mday;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_sec = sec;
    t.tm_wday = wday;
    t.tm_yday = yday;
    t.tm_isdst = isdst;
    return t;
}

// A refused conversion must set all nine fields to -1, not just some of them.
void ExpectAllMinusOne(const std::tm& t) {
    EXPECT_EQ(t.tm_sec, -1);
    EXPECT_EQ(t.tm_min, -1);
    EXPECT_EQ(t.tm_hour, -1);
    EXPECT_EQ(t.tm_mday, -1);
    EXPECT_EQ(t.tm_mon, -1);
    EXPECT_EQ(t.tm_year, -1);
    EXPECT_EQ(t.tm_wday, -1);
    EXPECT_EQ(t.tm_yday, -1);
    EXPECT_EQ(t.tm_isdst, -1);
}

// Runs each test in a fixed zone one hour east of UTC without daylight time,
// and puts the process's zone back afterwards.
class CrtTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        hadTz_ = tz != nullptr;
        if (hadTz_) savedTz_ = tz;
        // In POSIX TZ form, "QEL-1" names the zone QEL at UTC plus one hour, with no daylight
        // rule.
        setenv("TZ", "QEL-1", 1);
        // tzset makes the C library read the new TZ; without it, local-time calls could keep the
        // old zone.
        tzset();
        // Clears any clock fixed elsewhere, so CrtTime follows the system again.
        ResetCrtClock();
    }
    void TearDown() override {
        // TZ is restored exactly as found: given its old value, or unset if it was absent.
        if (hadTz_) {
            setenv("TZ", savedTz_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
        ResetCrtClock();
    }

private:
    bool hadTz_ = false;
    std::string savedTz_;
};

TEST_F(CrtTest, BreakingDownRefusesTimesOutsideTheWindowsRange) {
    struct Case {
        int64_t time;
        bool ok;
        int year, mon, mday, hour, min, sec;  // UTC when ok
    };
    // 1614834367 is 2021-03-04 05:06:07 UTC; CRT_MAX_TIME is the last second of the year 3000. Any
    // negative time is refused.
    const Case cases[] = {
        {0, true, 1970, 1, 1, 0, 0, 0},
        {1614834367, true, 2021, 3, 4, 5, 6, 7},
        {CRT_MAX_TIME, true, 3000, 12, 31, 23, 59, 59},
        {-1, false, 0, 0, 0, 0, 0, 0},
        {-86400LL * 365, false, 0, 0, 0, 0, 0, 0},
        {CRT_MAX_TIME + 1, false, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        // The fields start as 2000-01-01, so a refusal has to overwrite them with -1 to pass.
        std::tm utc = MakeTm(2000, 1, 1, 0, 0, 0);
        std::tm local = utc;
        EXPECT_EQ(CrtGmTime(c.time, utc), c.ok);
        EXPECT_EQ(CrtLocalTime(c.time, local), c.ok);
        if (!c.ok) {
            ExpectAllMinusOne(utc);
            ExpectAllMinusOne(local);
            continue;
        }
        EXPECT_EQ(utc.tm_year, c.year - 1900);
        EXPECT_EQ(utc.tm_mon, c.mon - 1);
        EXPECT_EQ(utc.tm_mday, c.mday);
        EXPECT_EQ(utc.tm_hour, c.hour);
        EXPECT_EQ(utc.tm_min, c.min);
        EXPECT_EQ(utc.tm_sec, c.sec);
        // One hour east of UTC.
        EXPECT_EQ(local.tm_hour, (c.hour + 1) % 24);
        EXPECT_EQ(local.tm_isdst, 0);
    }
}

TEST_F(CrtTest, MakingTimeValuesStopsAt1970AndNormalisesDayZero) {
    struct Case {
        const char* name;
        std::tm fields;
        bool utc;
        int64_t expected;
    };
    // Local times are one hour ahead. Local 01:00 on 1970-01-01 is time 0, local 00:30 is 23:30
    // UTC the day before, so it is refused, and local 06:06:07 is 05:06:07 UTC.
    const Case cases[] = {
        {"epoch utc", MakeTm(1970, 1, 1, 0, 0, 0), true, 0},
        {"second before epoch utc", MakeTm(1969, 12, 31, 23, 59, 59), true, -1},
        {"zero fields (1900)", std::tm{}, true, -1},
        {"last second", MakeTm(3000, 12, 31, 23, 59, 59), true, CRT_MAX_TIME},
        {"after the last second", MakeTm(3001, 1, 1, 0, 0, 0), true, -1},
        {"local epoch is 01:00 here", MakeTm(1970, 1, 1, 1, 0, 0), false, 0},
        {"local 00:30 lies before the epoch", MakeTm(1970, 1, 1, 0, 30, 0), false, -1},
        {"local 2021-03-04 06:06:07", MakeTm(2021, 3, 4, 6, 6, 7), false, 1614834367},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::tm fields = c.fields;
        const std::tm before = fields;
        const int64_t got = c.utc ? CrtMkGmTime(fields) : CrtMkTime(fields);
        EXPECT_EQ(got, c.expected);
        // A second before the epoch is refused too, so -1 always means no conversion here.
        if (got == -1) {
            // A refused conversion leaves the fields alone.
            EXPECT_EQ(fields.tm_year, before.tm_year);
            EXPECT_EQ(fields.tm_mday, before.tm_mday);
            EXPECT_EQ(fields.tm_hour, before.tm_hour);
        }
    }

    // Day 0 of March is the last day of February; weekday and day of year are
    // filled in.
    std::tm dayZero = MakeTm(2021, 3, 0, 12, 0, 0);
    EXPECT_EQ(CrtMkGmTime(dayZero), 1614513600);
    EXPECT_EQ(dayZero.tm_mon, 1);
    EXPECT_EQ(dayZero.tm_mday, 28);
    EXPECT_EQ(dayZero.tm_wday, 0);
    EXPECT_EQ(dayZero.tm_yday, 58);
}

TEST_F(CrtTest, StrFTimeWritesNothingForRefusedConversionsAndFields) {
    // The weekday is 4 (Thursday) and the day of year is 62 from 0, which %j prints as 063.
    const std::tm good = MakeTm(2021, 3, 4, 5, 6, 7, 4, 62);
    std::tm dayZero = good;
    dayZero.tm_mday = 0;
    std::tm hour24 = good;
    hour24.tm_hour = 24;
    std::tm badWeekday = good;
    badWeekday.tm_wday = 7;
    std::tm badYearDay = good;
    badYearDay.tm_yday = 366;
    std::tm negativeMonth = good;
    negativeMonth.tm_mon = -1;
    struct Case {
        const char* format;
        std::tm fields;
        const char* expected;
    };
    const Case cases[] = {
        {"%Y-%m-%dT%H:%M:%SZ", good, "2021-03-04T05:06:07Z"},
        {"%Y%m%d_%H%M", good, "20210304_0506"},
        {"%Y-%m-%d %H:%M", good, "2021-03-04 05:06"},
        {"%m/%d/%Y", good, "03/04/2021"},
        {"%a %A %b %B %j %p", good, "Thu Thursday Mar March 063 AM"},
        {"%c", good, "03/04/21 05:06:07"},
        {"%x %X", good, "03/04/21 05:06:07"},
        {"%#d.%#m.%#H", good, "4.3.5"},
        {"%#c", good, "Thursday, March 4, 2021, 05:06:07"},
        {"100%%", good, "100%"},
        // A day of month of 0 is refused where a conversion prints it...
        {"%d", dayZero, ""},
        {"%Y-%m-%dT%H:%M:%SZ", dayZero, ""},
        // ...and harmless where none does.
        {"%Y %H", dayZero, "2021 05"},
        {"%H", hour24, ""},
        {"%a", badWeekday, ""},
        {"%j", badYearDay, ""},
        {"%m", negativeMonth, ""},
        // Conversions the Windows library does not know.
        {"%Q", good, ""},
        {"%k", good, ""},
        {"%Y%", good, ""},
        {"no conversion", good, "no conversion"},
        {"", good, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // The buffer starts as "junk", so an empty expected result proves the terminating zero was
        // written.
        char buffer[100] = "junk";
        const std::size_t written = CrtStrFTime(buffer, sizeof buffer, c.format, c.fields);
        EXPECT_STREQ(buffer, c.expected);
        // The count is the length written without the zero, so it is 0 for every refusal.
        EXPECT_EQ(written, std::string(c.expected).size());
    }
}

TEST_F(CrtTest, StrFTimeNeedsRoomForTheTerminatingZero) {
    const std::tm good = MakeTm(2021, 3, 4, 5, 6, 7, 4, 62);
    // 95 plus the four digits of the year makes 99 characters and the zero, filling 100 exactly;
    // one more x needs 101, so the call returns 0 and leaves an empty string.
    const std::string fits(95, 'x');         // 95 + "2021" = 99 characters
    const std::string tooLong(96, 'x');      // 100 characters
    char buffer[100];
    EXPECT_EQ(CrtStrFTime(buffer, sizeof buffer, (fits + "%Y").c_str(), good), 99u);
    EXPECT_EQ(CrtStrFTime(buffer, sizeof buffer, (tooLong + "%Y").c_str(), good), 0u);
    EXPECT_STREQ(buffer, "");
}

TEST_F(CrtTest, GetTimeFillsOnlyTheFieldsThePatternNames) {
    std::tm fields{};
    // Every field starts at 9, so any field still 9 afterwards was left alone.
    fields.tm_sec = fields.tm_min = fields.tm_hour = fields.tm_mday = fields.tm_mon = 9;
    fields.tm_year = fields.tm_wday = fields.tm_yday = fields.tm_isdst = 9;

    std::tm full = fields;
    EXPECT_TRUE(CrtGetTime("2021-03-04T05:06:07Z", "%Y-%m-%dT%H:%M:%SZ", full));
    EXPECT_EQ(full.tm_year, 121);
    EXPECT_EQ(full.tm_mon, 2);
    EXPECT_EQ(full.tm_mday, 4);
    EXPECT_EQ(full.tm_hour, 5);
    EXPECT_EQ(full.tm_min, 6);
    EXPECT_EQ(full.tm_sec, 7);
    EXPECT_EQ(full.tm_wday, 9);   // not derived
    EXPECT_EQ(full.tm_yday, 9);
    EXPECT_EQ(full.tm_isdst, 9);

    std::tm partial = fields;
    // The year and month are read, then 'x' fails to match '-', so the call fails but keeps the
    // fields it had already filled.
    EXPECT_FALSE(CrtGetTime("2021-03x04", "%Y-%m-%d", partial));
    EXPECT_EQ(partial.tm_year, 121);
    EXPECT_EQ(partial.tm_mon, 2);
    EXPECT_EQ(partial.tm_mday, 9);  // not reached
    EXPECT_EQ(partial.tm_hour, 9);  // not named

    std::tm hoursOnly = fields;
    EXPECT_TRUE(CrtGetTime("17:45", "%H:%M", hoursOnly));
    EXPECT_EQ(hoursOnly.tm_hour, 17);
    EXPECT_EQ(hoursOnly.tm_min, 45);
    EXPECT_EQ(hoursOnly.tm_year, 9);
}

TEST_F(CrtTest, ExponentsGetThreeDigits) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A short exponent is padded to three digits, with or without a sign. Exponents of three
    // digits are left as they are, as are text with no digit before the e and an e with no digits
    // after it.
    const Case cases[] = {
        {"1e+20", "1e+020"},
        {"1E-7", "1E-007"},
        {"-2.5e+05", "-2.5e+005"},
        {"1.e+5", "1.e+005"},
        {"1e20", "1e020"},
        {"1e+020", "1e+020"},
        {"1.5e+100", "1.5e+100"},
        {"123456.7", "123456.7"},
        {"inf", "inf"},
        {"-nan", "-nan"},
        {"size e+5", "size e+5"},
        {"1e", "1e"},
        {"1e+", "1e+"},
        {"1e+5 and 2e-3", "1e+005 and 2e-003"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(CrtThreeDigitExponent(std::string(c.in)), c.out);
    }
    EXPECT_EQ(CrtThreeDigitExponent(std::wstring(L"1e+20")), L"1e+020");
    // CrtFormatDouble pads the exponent in printf output the same way: %g gives 1e+20 for 1e20,
    // then 1e+020.
    EXPECT_EQ(CrtFormatDouble("%g", 1e20), "1e+020");
    EXPECT_EQ(CrtFormatDouble("%g", 123456.7), "123457");
    EXPECT_EQ(CrtFormatDouble("%.2e", 0.00012), "1.20e-004");
}

TEST_F(CrtTest, ClockCanBeFixed) {
    SetCrtClock(1614834367);
    EXPECT_EQ(CrtTime(), 1614834367);
    // A fixed clock gives back even a negative time as it was set.
    SetCrtClock(-5);
    EXPECT_EQ(CrtTime(), -5);

    ResetCrtClock();
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    const int64_t now = CrtTime();
    EXPECT_GE(now, before);
    // With the clock reset, CrtTime follows the system clock, allowing up to five seconds between
    // the two reads.
    EXPECT_LE(now, before + 5);
}

}  // namespace
