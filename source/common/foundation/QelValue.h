#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "common/foundation/QelColor.h"
#include "common/foundation/QelString.h"
#include "common/foundation/QelVector3.h"

namespace quelmarin {

// The kind of a QelValue, a small value over a fixed number. Settings declare
// their type with the parsed (upper-cased) form and write the lower-case one.
class QelValueType {
public:
    enum Value : int {
        NONE = -1,
        BOOL = 0,
        INT = 1,
        DOUBLE = 2,
        POINT2D = 3,
        VECTOR = 4,
        MATRIX = 5,
        COLOR = 6,
        STRING = 7,
        LIST = 8,
    };

    QelValueType() = default;
    QelValueType(int number) : number_(number) {}
    // "BOOL"/"BOOLEAN", "INT"/"INTEGER", "DOUBLE", ... in any case; any other
    // text, "NONE" and the empty text included, is NONE.
    explicit QelValueType(const QelString& text);
    static QelValueType FromString(const QelString& text);

    int GetNumber() const { return number_; }
    // "bool", "int", ...; the empty text for NONE and unknown numbers.
    QelString ToString() const;

    bool IsValid() const { return number_ >= BOOL && number_ <= LIST; }
    bool IsBool() const { return number_ == BOOL; }
    bool IsInt() const { return number_ == INT; }
    bool IsDouble() const { return number_ == DOUBLE; }
    bool IsPoint2D() const { return number_ == POINT2D; }
    bool IsVector() const { return number_ == VECTOR; }
    bool IsMatrix() const { return number_ == MATRIX; }
    bool IsColor() const { return number_ == COLOR; }
    bool IsString() const { return number_ == STRING; }
    bool IsList() const { return number_ == LIST; }

    friend bool operator==(const QelValueType& a, const QelValueType& b) { return a.number_ == b.number_; }
    friend bool operator!=(const QelValueType& a, const QelValueType& b) { return a.number_ != b.number_; }
    friend bool operator<(const QelValueType& a, const QelValueType& b) { return a.number_ < b.number_; }

private:
    int number_ = NONE;
};

class QelValue;

// A table as the CSV file gives it: rows of cells.
using QelValueRow = std::vector<QelValue>;
using QelValueTable = std::vector<QelValueRow>;
// Header text to column index, and header text to cell; both ordered by the
// texts' character codes.
using QelColumnMap = std::map<QelString, int>;
using QelRowMap = std::map<QelString, QelValue>;

// A named list of key/value pairs, as the piping tables give their entries.
struct QelNamedEntry {
    QelString name;
    std::vector<std::pair<QelString, QelValue>> pairs;
};
using QelNamedEntryList = std::vector<QelNamedEntry>;

// The one dynamically typed value: every member is always there, the type
// says which one counts, and the others stay cleared. POINT2D and MATRIX are
// type names only: no value carries them.
class QelValue {
public:
    QelValue() = default;
    QelValue(bool value);
    QelValue(int value);
    // Keeps the low 32 bits.
    QelValue(long value);
    QelValue(long long value);
    QelValue(double value);
    QelValue(const QelVector3& value);
    QelValue(const QelColor& value);
    QelValue(const char* utf8);  // null gives the empty text
    QelValue(const wchar_t* text);
    QelValue(const QelString& text);
    QelValue(const std::vector<QelString>& list);

    QelValueType GetType() const { return type_; }
    bool HasValue() const { return type_ != QelValueType::NONE; }

    // The members as stored, whatever the type (so the text of an INT value is
    // empty: use ToString for the text form of any value).
    bool GetBool() const { return bool_; }
    int GetInt() const { return int_; }
    QelVector3 GetVector() const { return vector_; }
    QelColor GetColor() const { return color_; }
    QelString GetString() const { return text_; }
    std::vector<QelString> GetList() const { return list_; }
    // The DOUBLE or INT value as a double; 0 for every other type.
    double GetNumber() const;
    double GetAbsNumber() const;
    bool IsNegative() const;

    // Guesses the type: digits only (the empty text too) INT, digits with one
    // '.' DOUBLE, a boolean word BOOL, else STRING. No sign, blank or exponent.
    static QelValue FromString(const QelString& text);
    // The text form; empty for NONE, COLOR and LIST values.
    QelString ToString() const;
    static std::vector<QelString> ToStrings(const std::vector<QelValue>& values);

    // Different types are unequal; within a type the values compare as their
    // own kind does: COLOR values as QelColor, VECTOR values within 1e-9,
    // DOUBLE values exactly.
    bool operator==(const QelValue& other) const;
    bool operator!=(const QelValue& other) const;
    // The lower type number first; within a type by value (never for NONE,
    // COLOR and LIST).
    bool operator<(const QelValue& other) const;
    // Numbers (INT or DOUBLE, mixed) by value, anything else by text.
    static bool LessNumeric(const QelValue& a, const QelValue& b);
    static bool LessByText(const QelValue& a, const QelValue& b);

    // ----- Tables -----
    // The column map of a header row: every cell whose (normalised) text is
    // one of the wanted texts, and with onlyWanted false every other column
    // too; empty when fewer cells matched than texts were wanted.
    static QelColumnMap FindColumns(const std::shared_ptr<QelValueRow>& row, const std::vector<QelValue>& wanted,
                                    bool onlyWanted, bool caseSensitive = false, bool trim = false);
    // Index of the first row with a non-empty column map (stored in
    // columns), or -1 with columns untouched.
    static int FindHeaderRow(const std::shared_ptr<QelValueTable>& table, const std::vector<QelValue>& wanted,
                             QelColumnMap& columns, bool onlyWanted);
    static int FindHeaderRow(QelValueTable table, const std::vector<QelValue>& wanted, QelColumnMap& columns,
                             bool onlyWanted);
    // Header text to cell for every mapped column the row reaches.
    static QelRowMap MapRow(const QelValueRow& row, const QelColumnMap& columns);
    static std::vector<QelString> EntryNames(const QelNamedEntryList& entries);
    static std::vector<QelString> FirstEntryKeys(const QelNamedEntryList& entries);

private:
    QelValueType type_;
    bool bool_ = false;
    int int_ = 0;
    double double_ = 0.0;
    QelVector3 vector_;
    QelColor color_;
    QelString text_;
    std::vector<QelString> list_;
};

}  // namespace quelmarin
