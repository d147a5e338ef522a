/*
 * Turns build-type letters into numbers and back, and holds a four-part version number with a
 * build type and the text it came from. Text goes through Build into Parse, which accepts a dotted
 * form or a six-character date-code form; when Parse reports an error and the file fallback is on,
 * the numbers come from the version resource of the file the text names. Each constructor ends in
 * ClearTypeWhenEmpty, so an all-zero version carries no build type. The comparisons weigh the
 * major number, then the build type, then all four numbers.
 */
#include "common/foundation/QelVersion.h"

#include <string>

#include "platform/windows/WinVersionResource.h"

namespace quelmarin {

// ----- QelBuildType -----

QelBuildType::QelBuildType(const QelString& letter) : value_(FromString(letter)) {}

QelBuildType::QelBuildType(int value) : value_(value) {}

// Matches one exact upper-case letter; "u", "FF" and any other text give NONE.
int QelBuildType::FromString(const QelString& letter) {
    if (letter.empty()) return NONE;
    if (letter == "U") return U;
    if (letter == "A") return A;
    if (letter == "B") return B;
    if (letter == "C") return C;
    if (letter == "F") return F;
    if (letter == "M") return M;
    return NONE;
}

QelString QelBuildType::ToString(int value) {
    switch (value) {
        case U: return QelString("U");
        case A: return QelString("A");
        case B: return QelString("B");
        case C: return QelString("C");
        case F: return QelString("F");
        case M: return QelString("M");
        default: return QelString();
    }
}

// Stops at END, so repeated increments never run past it.
QelBuildType& QelBuildType::operator++() {
    if (value_ != END) ++value_;
    return *this;
}

QelBuildType QelBuildType::operator++(int) {
    QelBuildType before = *this;
    ++*this;
    return before;
}

// ----- QelVersion -----

QelVersion::QelVersion(int major, int minor, int build, int revision)
    : major_(major), minor_(minor), build_(build), revision_(revision), buildType_(QelBuildType::F) {
    text_ = ToString('.');
    ClearTypeWhenEmpty();
}

QelVersion::QelVersion(const QelString& textOrPath) {
    QelError ignored;
    Build(textOrPath, true, ignored);
}

QelVersion::QelVersion(const QelString& release, const QelString& dateCode) {
    text_ = release;
    // The space makes Parse take the date-code form: "2" and "M180" give "2 M180". Parse's result
    // is not checked, so text_ keeps the joined text even when it does not parse.
    text_ += L" ";
    text_ += dateCode;
    Parse(text_, *this);
    ClearTypeWhenEmpty();
}

QelVersion QelVersion::ParseText(const QelString& text) {
    QelError ignored;
    return ParseText(text, ignored);
}

QelVersion QelVersion::ParseText(const QelString& text, QelError& result) {
    QelVersion version;
    version.Build(text, false, result);
    return version;
}

void QelVersion::Build(const QelString& text, bool fileFallback, QelError& result) {
    text_ = text;
    // Resets first so a failed or partial parse keeps no numbers from an earlier text.
    major_ = minor_ = build_ = revision_ = 0;
    buildType_ = QelBuildType();
    result = Parse(text, *this);
    if (result.IsError()) {
        // Not a version text: our own texts may name a file that carries one.
        if (fileFallback) ReadFromFile(text, *this);
        text_.clear();
    }
    ClearTypeWhenEmpty();
}

void QelVersion::ClearTypeWhenEmpty() {
    if (IsEmpty()) buildType_ = QelBuildType();
}

QelError QelVersion::Parse(const QelString& text, QelVersion& version) {
    QelError result(QelErrorCode::BAD_INPUTS);
    auto digitAt = [&text](QelString::size_type position) { return text.Substr(position, 1).ToInt(); };

    if (text.ContainsWhitespace()) {
        // Date-code form: release digit, any separator, letter, then one digit
        // each for minor, build and revision ('2 M180').
        if (text.size() != 6) return result;
        version.major_ = digitAt(0);
        version.buildType_ = QelBuildType(text.Substr(2, 1));
        version.minor_ = digitAt(3);
        version.build_ = digitAt(4);
        version.revision_ = digitAt(5);
        return QelError(QelErrorCode::NO_ERROR);
    }

    const std::vector<QelString> pieces = text.Split('.', false);
    // A single piece stays OPERATION_INCOMPLETE; two or more become NO_ERROR below with the
    // missing parts left 0, so "2.1" gives 2.1.0.0.
    if (pieces.size() < 4) result = QelError(QelErrorCode::OPERATION_INCOMPLETE);
    if (!pieces.empty()) {
        // A first piece that looks like part of a path is no version.
        const QelString& first = pieces[0];
        // "C:\app\tool.exe" splits to a first piece "C:\app\tool", which is rejected here, so
        // Build can try the text as a file path.
        if (first.size() > 5 || first.ContainsChar('\\') || first.ContainsChar('/') || first.ContainsChar(':')) {
            return QelError(QelErrorCode::BAD_INPUTS);
        }
        version.major_ = first.ToInt();
    }
    if (pieces.size() > 1) {
        version.minor_ = pieces[1].ToInt();
        result = QelError(QelErrorCode::NO_ERROR);
    }
    if (pieces.size() > 2) version.build_ = pieces[2].ToInt();
    if (pieces.size() > 3) version.revision_ = pieces[3].ToInt();
    version.buildType_ = QelBuildType(QelBuildType::F);
    return result;
}

QelError QelVersion::ReadFromFile(const QelString& path, QelVersion& version) {
    unsigned short numbers[4] = {0, 0, 0, 0};
    // On failure the version is left unchanged; Build ignores this result, so an unreadable file
    // leaves the zeroed numbers.
    if (!platform::GetFileVersion(path, numbers)) return QelError(QelErrorCode::GENERAL_ERROR);
    version.major_ = numbers[0];
    version.minor_ = numbers[1];
    version.build_ = numbers[2];
    version.revision_ = numbers[3];
    return QelError(QelErrorCode::NO_ERROR);
}

QelString QelVersion::ToString(char separator) const {
    // Going through unsigned char keeps a byte above 127 from becoming a negative wide character.
    const std::wstring sep(1, static_cast<wchar_t>(static_cast<unsigned char>(separator)));
    return QelString(std::to_wstring(major_) + sep + std::to_wstring(minor_) + sep + std::to_wstring(build_) + sep +
                     std::to_wstring(revision_));
}

std::vector<int> QelVersion::ToVector() const { return {major_, minor_, build_, revision_}; }

bool QelVersion::IsEmpty() const { return major_ == 0 && minor_ == 0 && build_ == 0 && revision_ == 0; }

bool QelVersion::Equals(const QelVersion& other) const {
    return buildType_ == other.buildType_ && ToVector() == other.ToVector();
}

bool QelVersion::operator<(const QelVersion& other) const {
    // Major decides here only when both are above 0; otherwise the build type and then the four
    // numbers decide.
    if (major_ > 0 && other.major_ > 0) {
        if (major_ < other.major_) return true;
        if (major_ > other.major_) return false;
    }
    // When either build type is not valid, the four numbers alone decide, lexicographically.
    if (buildType_.IsValid() && other.buildType_.IsValid()) {
        if (buildType_ < other.buildType_) return true;
        if (buildType_ > other.buildType_) return false;
    }
    return ToVector() < other.ToVector();
}

bool QelVersion::operator>(const QelVersion& other) const {
    if (major_ > 0 && other.major_ > 0) {
        if (major_ > other.major_) return true;
        if (major_ < other.major_) return false;
    }
    if (buildType_.IsValid() && other.buildType_.IsValid()) {
        if (buildType_ > other.buildType_) return true;
        if (buildType_ < other.buildType_) return false;
    }
    return other.ToVector() < ToVector();
}

}  // namespace quelmarin
