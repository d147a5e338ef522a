#pragma once

// The behaviours of the Windows C run-time library that our code relies on,
// where the C library of this platform differs:
// - time values before 1970-01-01 00:00 UTC (and after 3000-12-31 23:59:59
//   UTC) cannot be converted either way;
// - strftime refuses a conversion it does not know and a field that is out
//   of range for the conversion that prints it (a day of month of 0 under
//   "%d", for example) by writing nothing, instead of printing something;
// - the stream library's time reading fills only the fields that the pattern
//   names (no derived weekday or day of year);
// - exponents of floating-point numbers in text have at least three digits.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace quelmarin {
namespace platform {

// The last time value the Windows library converts: 3000-12-31 23:59:59 UTC.
constexpr int64_t CRT_MAX_TIME = 32535215999LL;

// The current time value (seconds since 1970-01-01 00:00 UTC). Not recorded
// in the call log: the clock is read for every log line.
int64_t CrtTime();

// Broken-down local time (localtime_s) and UTC (gmtime_s) of a time value.
// A value below 0 or above CRT_MAX_TIME fails: false, and every field of out
// becomes -1, as the Windows library leaves it.
bool CrtLocalTime(int64_t time, std::tm& out);
bool CrtGmTime(int64_t time, std::tm& out);

// The time value of a broken-down local time (mktime) or UTC (_mkgmtime).
// Out-of-range fields are normalised (a day of month of 0 is the last day of
// the month before) and the normalised fields, weekday and day of year
// included, are written back. A result before 1970 or beyond CRT_MAX_TIME
// gives -1 and leaves the fields as they were.
int64_t CrtMkTime(std::tm& time);
int64_t CrtMkGmTime(std::tm& time);

// strftime as the Windows library does it. Returns the number of bytes
// written without the terminating zero; 0 (with an empty buffer) when the
// result does not fit, when the format holds a conversion the library does
// not know, or when a field that a conversion prints is out of its range.
// The '#' flag removes leading zeros from numbers; "%c", "%x" and "%X" print
// the library's "C" locale forms ("03/04/21 05:06:07").
std::size_t CrtStrFTime(char* buffer, std::size_t size, const char* format, const std::tm& time);

// Reads a time from text with a strftime-like pattern, as the stream
// library's time reading does (std::get_time). Only the fields that the
// pattern's conversions name are touched; the others keep the values they
// had. Fields read before a mismatch keep what was read. Returns false when
// the reading stopped at a mismatch (a text that ends early is not one).
bool CrtGetTime(const std::string& text, const std::string& format, std::tm& time);

// Widens every exponent in a number text to at least three digits, as the
// Windows library prints them: "1e+20" -> "1e+020", "2.5E-7" -> "2.5E-007".
// Texts without an exponent ("inf", "123.5") come back unchanged.
std::string CrtThreeDigitExponent(const std::string& number);
std::wstring CrtThreeDigitExponent(const std::wstring& number);

// printf of one double with the given conversion ("%g", "%.3e", ...), with
// three-digit exponents.
std::string CrtFormatDouble(const char* format, double value);

// Test controls: a fixed clock (CrtTime then returns the given value, even
// one that cannot be converted), and back to the system clock.
void SetCrtClock(int64_t time);
void ResetCrtClock();

}  // namespace platform
}  // namespace quelmarin
