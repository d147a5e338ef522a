/*
 * Tests QelDateTime, which holds broken-down std::tm fields, in a fixed process zone and with a
 * clock that the platform layer can set. Values come from seconds since the epoch read as local
 * time or as UTC, from std::tm fields, or from parsing text against a strftime-style pattern.
 * Format prints the fields as stored, while FormatIso and FormatUtc convert to UTC first. A value
 * the system cannot convert ends with every field at -1, and comparisons treat such values as
 * equal to any other.
 */
#include "common/foundation/QelDateTime.h"
#include "platform/windows/WinCrt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using quelmarin::QelDateTime;
using quelmarin::QelString;

namespace {

// The same pattern as QelSharedConstants::DATE_TIME_STAMP; its "Z" is literal text, not a zone
// conversion.
const char* const kIso = "%Y-%m-%dT%H:%M:%SZ";
// 2021-03-04 05:06:07 UTC.
const int64_t kInstant = 1614834367;

// Takes the calendar year and a month counted from 1, stores them with std::tm's offsets, and
// leaves weekday, day of year and the daylight flag at 0.
std::tm Fields(int year, int mon, int mday, int hour, int min, int sec) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = mon - 1;
    t.tm_mday = mday;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_sec = sec;
    return t;
}

void ExpectFields(const QelDateTime& value, int year, int mon, int mday, int hour, int min, int sec) {
    const std::tm t = value.ToTm();
    EXPECT_EQ(t.tm_year, year - 1900);
    EXPECT_EQ(t.tm_mon, mon - 1);
    EXPECT_EQ(t.tm_mday, mday);
    EXPECT_EQ(t.tm_hour, hour);
    EXPECT_EQ(t.tm_min, min);
    EXPECT_EQ(t.tm_sec, sec);
}

// An unconvertible value sets all nine std::tm fields to -1, weekday, day of year and daylight
// flag included, so each one is checked.
void ExpectAllMinusOne(const QelDateTime& value) {
    const std::tm t = value.ToTm();
    for (int field : {t.tm_sec, t.tm_min, t.tm_hour, t.tm_mday, t.tm_mon, t.tm_year, t.tm_wday, t.tm_yday,
                      t.tm_isdst}) {
        EXPECT_EQ(field, -1);
    }
}

// Each test runs in a zone one hour east of UTC without daylight time
// (another zone when a test asks for it); the process's zone and the clock
// are put back afterwards.
class DateTimeTest : public ::testing::Test {
protected:
    // The previous TZ is saved so that TearDown can restore or unset it. tzset must run after
    // every change, or the C library keeps the old zone.
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        hadTz_ = tz != nullptr;
        if (hadTz_) savedTz_ = tz;
        UseZone("QEL-1");
        // This drops any instant that an earlier test fixed with SetCrtClock.
        quelmarin::platform::ResetCrtClock();
    }
    void TearDown() override {
        if (hadTz_) {
            setenv("TZ", savedTz_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
        quelmarin::platform::ResetCrtClock();
    }
    static void UseZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    bool hadTz_ = false;
    std::string savedTz_;
};

// A value is valid when no checked field is negative and at least one field is above zero. The
// year and the daylight flag are left out of the sign check, so a year before 1900 or a flag of -1
// still passes. The flag alone is enough to supply the field above zero.
TEST_F(DateTimeTest, ValidityNeedsNoNegativeFieldAndOneAboveZero) {
    struct Case {
        const char* name;
        std::tm fields;
        bool valid;
    };
    std::tm negativeYear = Fields(1850, 1, 1, 0, 0, 0);
    std::tm negativeDst = Fields(2021, 3, 4, 5, 6, 7);
    negativeDst.tm_isdst = -1;
    std::tm onlyDst{};
    onlyDst.tm_isdst = 1;
    std::tm negativeYearDay = Fields(2021, 3, 4, 5, 6, 7);
    negativeYearDay.tm_yday = -1;
    std::tm negativeSecond = Fields(2021, 3, 4, 5, 6, 7);
    negativeSecond.tm_sec = -1;
    std::tm onlyMonth{};
    onlyMonth.tm_mon = 1;
    const Case cases[] = {
        {"zero", std::tm{}, false},
        {"ordinary", Fields(2021, 3, 4, 5, 6, 7), true},
        {"year and daylight flag are not tested for sign", negativeYear, true},
        {"negative daylight flag", negativeDst, true},
        {"only the daylight flag set", onlyDst, true},
        {"only the month set", onlyMonth, true},
        {"negative day of year", negativeYearDay, false},
        {"negative seconds", negativeSecond, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QelDateTime(c.fields).IsValid(), c.valid);
    }

    // Zero has every field at 0. It is invalid, ToTimeT gives 0, and Format writes nothing, even
    // for a pattern with no conversions.
    const QelDateTime zero = QelDateTime::Zero();
    EXPECT_FALSE(zero.IsValid());
    EXPECT_EQ(zero.ToTimeT(), 0);
    for (const char* pattern : {kIso, "%Y%m%d_%H%M", "literal"}) {
        EXPECT_EQ(zero.Format(QelString(pattern)), L"");
    }
    QelDateTime cleared(kInstant, true);
    cleared.Clear();
    EXPECT_FALSE(cleared.IsValid());
}

// Read as local time, the instant lands one hour later than UTC in this zone, with weekday 4 and
// day of year 62 filled in. Read as UTC, it keeps the hour as it is. Neither -1 nor one past
// CRT_MAX_TIME can be broken down, and each gives all fields -1.
TEST_F(DateTimeTest, TimeValuesBreakDownAsLocalTimeOrUtc) {
    const QelDateTime local(kInstant, true);
    ExpectFields(local, 2021, 3, 4, 6, 6, 7);
    EXPECT_EQ(local.ToTm().tm_wday, 4);
    EXPECT_EQ(local.ToTm().tm_yday, 62);
    ExpectFields(QelDateTime(kInstant, false), 2021, 3, 4, 5, 6, 7);
    EXPECT_EQ(local.ToTimeT(), kInstant);

    for (int64_t unconvertible : {int64_t{-1}, quelmarin::platform::CRT_MAX_TIME + 1}) {
        SCOPED_TRACE(unconvertible);
        ExpectAllMinusOne(QelDateTime(unconvertible, true));
        ExpectAllMinusOne(QelDateTime(unconvertible, false));
    }
}

// With local set, the fields are kept as read and weekday and day of year stay 0. With it clear,
// the text is taken as UTC and converted to local time. The hour then moves one ahead and weekday
// and day of year are filled, so 23:30 UTC becomes 00:30 the next day, with day 5, weekday 5 and
// day of year 63.
TEST_F(DateTimeTest, ParsingReadsLocalFieldsOrUtc) {
    struct Case {
        const char* name;
        const char* text;
        const char* format;
        bool local;
        int year, mon, mday, hour, min, sec, wday, yday;
    };
    const Case cases[] = {
        {"stamp kept as read", "2021-03-04T05:06:07.123Z", kIso, true, 2021, 3, 4, 5, 6, 7, 0, 0},
        {"stamp read as UTC", "2021-03-04T05:06:07.123Z", kIso, false, 2021, 3, 4, 6, 6, 7, 4, 62},
        {"short stamp pattern falls back", "2021-03-04T05:06:07Z", "%FT%TZ", true, 2021, 3, 4, 5, 6, 7, 0, 0},
        {"short stamp pattern as UTC", "2021-03-04T23:30:00.5Z", "%FT%TZ", false, 2021, 3, 5, 0, 30, 0, 5, 63},
        {"log record time", "20210304_0506", "%Y%m%d_%H%M", true, 2021, 3, 4, 5, 6, 0, 0, 0},
        {"report header time", "2021-03-04 05:06", "%Y-%m-%d %H:%M", true, 2021, 3, 4, 5, 6, 0, 0, 0},
        // Digits alone after the point lose only the point and stay with the
        // seconds; a fraction followed by more text is dropped.
        {"trailing digits stay", "2021-03-04T05:06:.7", kIso, true, 2021, 3, 4, 5, 6, 7, 0, 0},
        {"fraction dropped", "2021-03-04T05:06:.7Z", kIso, true, 2021, 3, 4, 5, 6, 0, 0, 0},
        {"partial text keeps what was read", "2021-03", kIso, true, 2021, 3, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QelDateTime value = QelDateTime::Parse(QelString(c.text), QelString(c.format), c.local);
        ExpectFields(value, c.year, c.mon, c.mday, c.hour, c.min, c.sec);
        EXPECT_EQ(value.ToTm().tm_wday, c.wday);
        EXPECT_EQ(value.ToTm().tm_yday, c.yday);
        // The zone here has no daylight time, so the flag is 0 in every case.
        EXPECT_EQ(value.ToTm().tm_isdst, 0);
        // The constructor gives the same value.
        const QelDateTime constructed(QelString(c.text), QelString(c.format), c.local);
        EXPECT_EQ(constructed.ToTm().tm_hour, value.ToTm().tm_hour);
        EXPECT_EQ(constructed.ToTm().tm_mday, value.ToTm().tm_mday);
    }

    // ParseIso reads as UTC, so hour 05 becomes local 06.
    ExpectFields(QelDateTime::ParseIso(QelString("2021-03-04T05:06:07Z")), 2021, 3, 4, 6, 6, 7);
}

// Empty text or an empty pattern gives the zero fields directly, without the UTC conversion. Text
// that matches nothing goes through the conversion and fails.
TEST_F(DateTimeTest, ParsingNothingGivesTheZeroTimeOrAllMinusOne) {
    EXPECT_FALSE(QelDateTime::Parse(QelString(""), QelString(kIso), false).IsValid());
    ExpectFields(QelDateTime::Parse(QelString(""), QelString(kIso), false), 1900, 1, 0, 0, 0, 0);
    ExpectFields(QelDateTime::Parse(QelString("2021-03-04T05:06:07Z"), QelString(""), false), 1900, 1, 0, 0, 0,
                 0);
    // Nothing read leaves the year at 1900, which cannot be turned from UTC.
    ExpectAllMinusOne(QelDateTime::Parse(QelString("garbage"), QelString(kIso), false));
    ExpectAllMinusOne(QelDateTime::ParseIso(QelString("1969-12-31T23:59:59Z")));
}

// Format prints the stored fields through a strftime-style conversion. The pattern is read as
// UTF-8 and the result is returned as wide text. An unknown conversion or an empty pattern gives
// empty text.
TEST_F(DateTimeTest, FormattingPrintsTheFieldsAsTheyAre) {
    const QelDateTime value(Fields(2021, 3, 4, 5, 6, 7));
    struct Case {
        const char* format;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {kIso, L"2021-03-04T05:06:07Z"},
        {"%Y%m%d_%H%M", L"20210304_0506"},
        {"%Y-%m-%d %H:%M", L"2021-03-04 05:06"},
        {"%m/%d/%Y", L"03/04/2021"},
        {"Zeit: %H.%M Uhr \xC3\xBC", L"Zeit: 05.06 Uhr \u00FC"},  // UTF-8 both ways
        {"%Q", L""},                                              // unknown conversion
        {"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(value.Format(QelString(c.format)), c.expected);
    }

    // A result must fit in 99 bytes.
    EXPECT_EQ(value.Format(QelString(std::string(95, 'x') + "%Y")).size(), 99u);
    EXPECT_EQ(value.Format(QelString(std::string(96, 'x') + "%Y")), L"");

    // A day of month of 0 is valid but refused where "%d" prints it.
    const QelDateTime dayZero(Fields(2021, 3, 0, 5, 6, 7));
    EXPECT_TRUE(dayZero.IsValid());
    EXPECT_EQ(dayZero.Format(QelString(kIso)), L"");
    EXPECT_EQ(dayZero.Format(QelString("%H:%M")), L"05:06");
}

TEST_F(DateTimeTest, StampsAreWrittenAndReadAsUtc) {
    // Local 06:06:07 one hour east of UTC is 05:06:07 UTC.
    const QelDateTime local(kInstant, true);
    // FormatIso converts to UTC first, so local 06 is written as 05.
    EXPECT_EQ(local.FormatIso(), L"2021-03-04T05:06:07Z");
    EXPECT_EQ(local.FormatUtc(QelString("%H:%M")), L"05:06");
    // Format never converts: it shows the local fields with a literal "Z".
    EXPECT_EQ(local.Format(QelString(kIso)), L"2021-03-04T06:06:07Z");

    const QelDateTime back = QelDateTime::ParseIso(local.FormatIso());
    ExpectFields(back, 2021, 3, 4, 6, 6, 7);
    // Reading the stamp back as UTC restores the local fields, so the round trip compares equal.
    EXPECT_TRUE(back == local);

    // The unconverted round trip moves by the offset when read as UTC and
    // stays put when read as local.
    const QelString written = local.Format(QelString(kIso));
    // Read as UTC, the local hour 06 is taken as UTC and moves on to 07. Read as local, it stays
    // at 06.
    ExpectFields(QelDateTime::Parse(written, QelString(kIso), false), 2021, 3, 4, 7, 6, 7);
    ExpectFields(QelDateTime::Parse(written, QelString(kIso), true), 2021, 3, 4, 6, 6, 7);

    // Invalid values and times before 1970 write no stamp.
    EXPECT_EQ(QelDateTime::Zero().FormatIso(), L"");
    // Local 00:30 on the epoch's first day lies half an hour before the epoch in UTC, so no stamp
    // is written.
    EXPECT_EQ(QelDateTime(Fields(1970, 1, 1, 0, 30, 0)).FormatIso(), L"");
}

TEST_F(DateTimeTest, StampsHonourDaylightTime) {
    // The zone now has daylight time. TearDown still restores the saved TZ.
    UseZone("CET-1CEST,M3.5.0,M10.5.0/3");
    // 2021-07-01 10:00:00 UTC is 12:00 summer time.
    const int64_t summer = 1625133600;
    const QelDateTime local(summer, true);
    ExpectFields(local, 2021, 7, 1, 12, 0, 0);
    // A positive flag shows that summer time applied. The UTC stamp below is two hours behind the
    // local fields, not one.
    EXPECT_GT(local.ToTm().tm_isdst, 0);
    EXPECT_EQ(local.FormatIso(), L"2021-07-01T10:00:00Z");
    const QelDateTime back = QelDateTime::ParseIso(QelString("2021-07-01T10:00:00Z"));
    ExpectFields(back, 2021, 7, 1, 12, 0, 0);
    EXPECT_EQ(back.ToTimeT(), summer);
}

TEST_F(DateTimeTest, ComparisonsTreatUnconvertibleValuesAsEqual) {
    const QelDateTime early(Fields(2021, 3, 4, 5, 6, 7));
    const QelDateTime late(Fields(2021, 3, 4, 5, 7, 7));
    // Subtraction gives seconds as a double, so values one minute apart differ by 60.
    EXPECT_DOUBLE_EQ(late - early, 60.0);
    EXPECT_TRUE(early < late);
    EXPECT_FALSE(early > late);
    EXPECT_TRUE(late > early);
    EXPECT_FALSE(early == late);
    EXPECT_TRUE(early == QelDateTime(Fields(2021, 3, 4, 5, 6, 7)));
    // Day 0 is the last day of the month before; the comparison does not
    // change the operand.
    const QelDateTime dayZero(Fields(2021, 3, 0, 5, 6, 7));
    EXPECT_TRUE(dayZero == QelDateTime(Fields(2021, 2, 28, 5, 6, 7)));
    EXPECT_EQ(dayZero.ToTm().tm_mday, 0);

    // Before the epoch ToTimeT gives -1. Such values, like Zero, compare equal to any value and
    // subtract to 0.
    const QelDateTime before1970(Fields(1960, 1, 1, 0, 0, 0));
    EXPECT_EQ(before1970.ToTimeT(), -1);
    for (const QelDateTime& odd : {QelDateTime::Zero(), before1970}) {
        EXPECT_TRUE(odd == early);
        EXPECT_FALSE(odd < early);
        EXPECT_FALSE(odd > early);
        EXPECT_DOUBLE_EQ(early - odd, 0.0);
    }
}

TEST_F(DateTimeTest, NowFollowsTheClock) {
    // Now reads this fixed instant as local time, so its hour is 06.
    quelmarin::platform::SetCrtClock(kInstant);
    ExpectFields(QelDateTime::Now(), 2021, 3, 4, 6, 6, 7);
    QelDateTime value;
    // SetToNow returns 0 on success and fills the weekday as well.
    EXPECT_EQ(value.SetToNow(), 0);
    EXPECT_EQ(value.ToTm().tm_wday, 4);

    // A clock the system cannot break down: code 1, every field -1.
    quelmarin::platform::SetCrtClock(-1);
    EXPECT_EQ(value.SetToNow(), 1);
    ExpectAllMinusOne(value);
    EXPECT_FALSE(QelDateTime::Now().IsValid());

    // With the real clock restored, Now must fall within a few seconds after std::time.
    quelmarin::platform::ResetCrtClock();
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    const int64_t now = QelDateTime::Now().ToTimeT();
    EXPECT_GE(now, before);
    EXPECT_LE(now, before + 5);
}

}  // namespace
