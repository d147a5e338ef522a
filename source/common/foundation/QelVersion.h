#pragma once

#include <vector>

#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"

namespace quelmarin {

// The release letter of a version: none 0, "U" 1, "A" 2, "B" 3, "C" 4,
// "F" 5, "M" 6; 7 is one past the last letter and where increments stop.
// The letters order by their numbers.
class QelBuildType {
public:
    QelBuildType() = default;
    QelBuildType(const QelBuildType&) = default;
    QelBuildType& operator=(const QelBuildType&) = default;
    explicit QelBuildType(const QelString& letter);
    explicit QelBuildType(int value);

    // Exact and case-sensitive: "m" is no letter (0).
    static int FromString(const QelString& letter);
    // The letter; empty for 0, 7 and anything outside 1 to 6.
    static QelString ToString(int value);
    QelString ToString() const { return ToString(value_); }
    int ToInt() const { return value_; }

    bool IsValid() const { return value_ >= 1 && value_ <= 6; }
    bool IsU() const { return value_ == 1; }
    bool IsA() const { return value_ == 2; }
    bool IsB() const { return value_ == 3; }
    bool IsC() const { return value_ == 4; }
    bool IsF() const { return value_ == 5; }

    bool operator==(const QelBuildType& other) const { return value_ == other.value_; }
    bool operator!=(const QelBuildType& other) const { return value_ != other.value_; }
    bool operator<(const QelBuildType& other) const { return value_ < other.value_; }
    bool operator>(const QelBuildType& other) const { return value_ > other.value_; }
    bool operator<=(const QelBuildType& other) const { return value_ <= other.value_; }
    bool operator>=(const QelBuildType& other) const { return value_ >= other.value_; }

    QelBuildType& operator++();
    QelBuildType operator++(int);

    static constexpr int NONE = 0;
    static constexpr int U = 1;
    static constexpr int A = 2;
    static constexpr int B = 3;
    static constexpr int C = 4;
    static constexpr int F = 5;
    static constexpr int M = 6;
    static constexpr int END = 7;

private:
    int value_ = NONE;
};

// A version: the text it came from, four numbers and a release letter.
// Equal when the letters and the four numbers are equal (the text does not
// count); ordered by major (when both are above 0), then by letter (when both
// are valid), then by the four numbers. That order is not total: a version
// read from a file (no letter) and the dotted one with the same numbers ("F")
// are neither equal, less nor greater.
class QelVersion {
public:
    QelVersion() = default;
    QelVersion(const QelVersion&) = default;
    QelVersion& operator=(const QelVersion&) = default;
    // The numbers with "F"; no letter when all four are 0. The text is the
    // dotted form.
    QelVersion(int major, int minor, int build, int revision);
    // A version text, or else the path of a file whose version resource is
    // read (the text is then cleared). Only for texts of our own making: a
    // text from outside goes through ParseText, which never touches a file.
    explicit QelVersion(const QelString& textOrPath);
    // The host's release and date code ('2' and 'M180'), read as '2 M180'.
    QelVersion(const QelString& release, const QelString& dateCode);

    // A version from a text that only parses it: the constructor's steps
    // without the file fallback. A text that does not parse keeps what the
    // parse filled and loses its text, as with the constructor.
    static QelVersion ParseText(const QelString& text);
    static QelVersion ParseText(const QelString& text, QelError& result);

    // Fills numbers and letter from a dotted text ('5.0.2.0') or a date-code
    // text ('2 M180'); never touches the version's text. 0, or 3 (bad text),
    // or 24 (fewer than two pieces).
    static QelError Parse(const QelString& text, QelVersion& version);
    // Fills the four numbers from the product version in the file's version
    // resource; 1 on any failure, the numbers then stay as they were.
    static QelError ReadFromFile(const QelString& path, QelVersion& version);

    // "major<sep>minor<sep>build<sep>revision"; no text, no letter.
    QelString ToString(char separator) const;
    std::vector<int> ToVector() const;
    bool IsEmpty() const;

    bool Equals(const QelVersion& other) const;
    bool operator==(const QelVersion& other) const { return Equals(other); }
    bool operator!=(const QelVersion& other) const { return !Equals(other); }
    bool operator<(const QelVersion& other) const;
    bool operator>(const QelVersion& other) const;
    bool operator<=(const QelVersion& other) const { return *this < other || *this == other; }
    bool operator>=(const QelVersion& other) const { return *this > other || *this == other; }

    QelString GetText() const { return text_; }
    void SetText(const QelString& text) { text_ = text; }
    QelBuildType GetBuildType() const { return buildType_; }
    int& GetMajor() { return major_; }
    int& GetMinor() { return minor_; }
    int& GetBuild() { return build_; }
    int& GetRevision() { return revision_; }
    const int& GetMajor() const { return major_; }
    const int& GetMinor() const { return minor_; }
    const int& GetBuild() const { return build_; }
    const int& GetRevision() const { return revision_; }

private:
    // Construction from one text, with or without the file fallback.
    void Build(const QelString& text, bool fileFallback, QelError& result);
    void ClearTypeWhenEmpty();

    QelString text_;
    int major_ = 0;
    int minor_ = 0;
    int build_ = 0;
    int revision_ = 0;
    QelBuildType buildType_;
};

}  // namespace quelmarin
