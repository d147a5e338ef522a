/*
 * Parses type names to type numbers and back, holds one tagged value of a single kind, compares
 * and orders such values, and finds header rows in tables of values. QelValueType parses through
 * one shared table of written names plus two parse-only aliases, and QelValue keeps a type tag
 * alongside the one member that tag selects. For tables, FindHeaderRow tries each row with
 * FindColumns until one gives a non-empty column map, and MapRow then uses that map to key a data
 * row's cells by their header text.
 */
#include "common/foundation/QelValue.h"

#include <cmath>
#include <cstdint>

#include "common/foundation/QelSharedConstants.h"
#include "common/foundation/QelStringUtil.h"

namespace quelmarin {

// ----- QelValueType -----

namespace {

// One table entry serves both ways: parsing looks up by written name, writing looks up by number.
struct TypeName {
    int number;
    const char* written;
};

const TypeName kTypeNames[] = {
    {QelValueType::BOOL, "bool"},     {QelValueType::INT, "int"},       {QelValueType::DOUBLE, "double"},
    {QelValueType::POINT2D, "point2d"}, {QelValueType::VECTOR, "vector"}, {QelValueType::MATRIX, "matrix"},
    {QelValueType::COLOR, "color"},   {QelValueType::STRING, "string"}, {QelValueType::LIST, "list"},
};

}  // namespace

// Goes through FromString, so unknown text yields NONE.
QelValueType::QelValueType(const QelString& text) : number_(FromString(text).number_) {}

QelValueType QelValueType::FromString(const QelString& text) {
    // Matching ignores case, so "Bool", "BOOLEAN" and "bool" all give BOOL; the aliases BOOLEAN
    // and INTEGER are only read, since ToString writes the table's names.
    const QelString upper = text.MakeUpper();
    if (upper == "BOOLEAN") return BOOL;
    if (upper == "INTEGER") return INT;
    for (const TypeName& entry : kTypeNames) {
        // The parsed form is the written one upper-cased.
        if (upper == QelString(entry.written).MakeUpper()) {
            return entry.number;
        }
    }
    return NONE;
}

// A number missing from the table, such as NONE, gives the empty text.
QelString QelValueType::ToString() const {
    for (const TypeName& entry : kTypeNames) {
        if (entry.number == number_) {
            return QelString(entry.written);
        }
    }
    return QelString();
}

// ----- QelValue -----

QelValue::QelValue(bool value) : type_(QelValueType::BOOL), bool_(value) {}

QelValue::QelValue(int value) : type_(QelValueType::INT), int_(value) {}

QelValue::QelValue(long value) : QelValue(static_cast<long long>(value)) {}

// Keeps only the low 32 bits and reads them as an int, so 4294967297 (2^32 + 1) is stored as 1.
QelValue::QelValue(long long value)
    : type_(QelValueType::INT), int_(static_cast<int>(static_cast<std::uint32_t>(value))) {}

QelValue::QelValue(double value) : type_(QelValueType::DOUBLE), double_(value) {}

QelValue::QelValue(const QelVector3& value) : type_(QelValueType::VECTOR), vector_(value) {}

QelValue::QelValue(const QelColor& value) : type_(QelValueType::COLOR), color_(value) {}

QelValue::QelValue(const char* utf8) : type_(QelValueType::STRING), text_(utf8) {}

QelValue::QelValue(const wchar_t* text) : type_(QelValueType::STRING), text_(text) {}

QelValue::QelValue(const QelString& text) : type_(QelValueType::STRING), text_(text) {}

QelValue::QelValue(const std::vector<QelString>& list) : type_(QelValueType::LIST), list_(list) {}

// Only INT and DOUBLE carry a number; any other type gives 0.0, so IsNegative is false and
// GetAbsNumber is 0 for them.
double QelValue::GetNumber() const {
    if (type_ == QelValueType::DOUBLE) return double_;
    if (type_ == QelValueType::INT) return static_cast<double>(int_);
    return 0.0;
}

double QelValue::GetAbsNumber() const { return std::fabs(GetNumber()); }

bool QelValue::IsNegative() const { return GetNumber() < 0.0; }

// The order of tests matters: text that passes IsDigits becomes an INT even if IsDecimal would
// also accept it, and text passing none of the tests stays a STRING.
QelValue QelValue::FromString(const QelString& text) {
    if (text.IsDigits()) return QelValue(text.ToInt());
    if (text.IsDecimal()) return QelValue(text.ToDouble());
    if (text.IsBool()) return QelValue(text.ToBool());
    return QelValue(text);
}

// Doubles use the three-digit exponent form (1e20 gives "1e+020"); vectors are written with a
// comma between parts.
QelString QelValue::ToString() const {
    switch (type_.GetNumber()) {
        case QelValueType::STRING: return text_;
        case QelValueType::BOOL: return QelStringUtil::TrueFalseText(bool_);
        case QelValueType::INT: return QelString(QelStringUtil::ToString(int_));
        case QelValueType::DOUBLE: return QelString(QelStringUtil::ToString(double_));
        case QelValueType::VECTOR: return vector_.ToString(QelSharedConstants::COMMA);
        default: return QelString();  // NONE, COLOR, LIST
    }
}

std::vector<QelString> QelValue::ToStrings(const std::vector<QelValue>& values) {
    std::vector<QelString> texts;
    texts.reserve(values.size());
    for (const QelValue& value : values) {
        texts.push_back(value.ToString());
    }
    return texts;
}

// Values of different types are never equal, so INT 1 differs from DOUBLE 1.0; two NONE values are
// equal.
bool QelValue::operator==(const QelValue& o) const {
    if (type_ != o.type_) return false;
    switch (type_.GetNumber()) {
        case QelValueType::BOOL: return bool_ == o.bool_;
        case QelValueType::INT: return int_ == o.int_;
        case QelValueType::DOUBLE: return double_ == o.double_;
        case QelValueType::VECTOR: return vector_ == o.vector_;
        case QelValueType::COLOR: return color_ == o.color_;
        case QelValueType::STRING: return text_ == o.text_;
        case QelValueType::LIST: return list_ == o.list_;
        default: return true;  // NONE (no value carries POINT2D or MATRIX)
    }
}

bool QelValue::operator!=(const QelValue& other) const { return !(*this == other); }

// Orders by type first, then within the type; false sorts before true, and COLOR and LIST values
// are never less than one another, so they all count as equivalent when sorting.
bool QelValue::operator<(const QelValue& o) const {
    if (type_ != o.type_) return type_ < o.type_;
    switch (type_.GetNumber()) {
        case QelValueType::BOOL: return !bool_ && o.bool_;
        case QelValueType::INT: return int_ < o.int_;
        case QelValueType::DOUBLE: return double_ < o.double_;
        case QelValueType::VECTOR: return vector_ < o.vector_;
        // Compares as std::wstring, by raw wide code units.
        case QelValueType::STRING: return static_cast<const std::wstring&>(text_) < o.text_;
        default: return false;  // NONE, COLOR, LIST
    }
}

namespace {
bool IsNumeric(const QelValue& value) {
    return value.GetType() == QelValueType::INT || value.GetType() == QelValueType::DOUBLE;
}

bool TextLess(const QelValue& a, const QelValue& b) {
    return static_cast<const std::wstring&>(a.ToString()) < static_cast<const std::wstring&>(b.ToString());
}
}  // namespace

// Two numbers compare by value across INT and DOUBLE (2 < 2.5); any other pair compares by written
// text, so INT 10 sorts before STRING "9", because "1" < "9".
bool QelValue::LessNumeric(const QelValue& a, const QelValue& b) {
    if (IsNumeric(a) && IsNumeric(b)) {
        return a.GetNumber() < b.GetNumber();
    }
    return TextLess(a, b);
}

bool QelValue::LessByText(const QelValue& a, const QelValue& b) { return TextLess(a, b); }

// ----- Tables -----

namespace {
// Wanted names and header cells both pass through here, so they are upper-cased and trimmed alike
// before being compared.
QelString NormaliseHeader(const QelValue& value, bool caseSensitive, bool trim) {
    QelString text = value.ToString();
    if (!caseSensitive) text.MakeUpperInPlace();
    if (trim) text.TrimInPlace();
    return text;
}
}  // namespace

QelColumnMap QelValue::FindColumns(const std::shared_ptr<QelValueRow>& row, const std::vector<QelValue>& wanted,
                                   bool onlyWanted, bool caseSensitive, bool trim) {
    QelColumnMap columns;
    if (!row) {
        return columns;
    }
    std::vector<QelString> wantedTexts;
    wantedTexts.reserve(wanted.size());
    for (const QelValue& value : wanted) {
        wantedTexts.push_back(NormaliseHeader(value, caseSensitive, trim));
    }

    // Counts matching cells, not distinct wanted texts: a repeated header
    // stands in for a missing one, and the last of the repeats wins.
    size_t count = 0;
    // The break makes each cell count at most once, even if two wanted texts normalise to the same
    // string.
    for (size_t i = 0; i < row->size(); ++i) {
        const QelString text = NormaliseHeader((*row)[i], caseSensitive, trim);
        for (const QelString& wantedText : wantedTexts) {
            if (text == wantedText) {
                ++count;
                columns[text] = static_cast<int>(i);
                break;
            }
        }
    }

    // Extra columns are added only when every wanted header matched; with onlyWanted the map stays
    // limited to the wanted ones.
    if (!onlyWanted && count == wantedTexts.size()) {
        // The other columns; here the first of repeated headers wins.
        for (size_t i = 0; i < row->size(); ++i) {
            const QelString text = NormaliseHeader((*row)[i], caseSensitive, trim);
            if (columns.find(text) == columns.end()) {
                columns[text] = static_cast<int>(i);
                ++count;
            }
        }
    }

    // Too few matches empties the map, and FindHeaderRow reads an empty map as "not this row". An
    // empty wanted list gives count 0 == 0: with onlyWanted the map is empty anyway, otherwise it
    // holds every column.
    if (count < wantedTexts.size()) {
        columns.clear();
    }
    return columns;
}

int QelValue::FindHeaderRow(const std::shared_ptr<QelValueTable>& table, const std::vector<QelValue>& wanted,
                            QelColumnMap& columns, bool onlyWanted) {
    if (!table) {
        return -1;
    }
    // The first row giving a non-empty map wins; each row is copied into a new shared row for the
    // call.
    for (size_t i = 0; i < table->size(); ++i) {
        const QelColumnMap found = FindColumns(std::make_shared<QelValueRow>((*table)[i]), wanted, onlyWanted);
        if (!found.empty()) {
            columns = found;
            return static_cast<int>(i);
        }
    }
    return -1;
}

int QelValue::FindHeaderRow(QelValueTable table, const std::vector<QelValue>& wanted, QelColumnMap& columns,
                            bool onlyWanted) {
    // Takes the table by value and moves it into shared ownership for the overload above.
    return FindHeaderRow(std::make_shared<QelValueTable>(std::move(table)), wanted, columns, onlyWanted);
}

// Headers whose index falls outside this row are left out, so a short row yields a smaller map.
QelRowMap QelValue::MapRow(const QelValueRow& row, const QelColumnMap& columns) {
    QelRowMap mapped;
    for (const auto& column : columns) {
        // Negative indexes never come from FindColumns; they are skipped like
        // ones past the end.
        if (column.second >= 0 && static_cast<size_t>(column.second) < row.size()) {
            mapped[column.first] = row[static_cast<size_t>(column.second)];
        }
    }
    return mapped;
}

std::vector<QelString> QelValue::EntryNames(const QelNamedEntryList& entries) {
    std::vector<QelString> names;
    names.reserve(entries.size());
    for (const QelNamedEntry& entry : entries) {
        names.push_back(entry.name);
    }
    return names;
}

// Only the first entry's keys are taken, in the order of its pairs; an empty list gives no keys.
std::vector<QelString> QelValue::FirstEntryKeys(const QelNamedEntryList& entries) {
    std::vector<QelString> keys;
    if (entries.empty()) {
        return keys;
    }
    for (const auto& pair : entries.front().pairs) {
        keys.push_back(pair.first);
    }
    return keys;
}

}  // namespace quelmarin
