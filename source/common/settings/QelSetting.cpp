#include "common/settings/QelSetting.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "common/files/QelFile_csv.h"
#include "common/files/QelValueJson.h"
#include "common/foundation/QelSharedConstants.h"
#include "common/server/QelAppServerResource.h"

namespace quelmarin {

namespace {

// Column names of the CSV form.
constexpr const char* COLUMN_PRODUCT = "PRODUCT";
constexpr const char* COLUMN_SETTING_NAME = "SETTING NAME";
constexpr const char* COLUMN_DESCRIPTION = "DESCRIPTION";
constexpr const char* COLUMN_VALUE_TYPE = "VALUE TYPE";
constexpr const char* COLUMN_VALUE = "VALUE";
constexpr const char* COLUMN_DEFAULT_VALUE = "DEFAULT VALUE";
constexpr const char* COLUMN_LIST_VALUES = "LIST VALUES";

void AddStringMember(QelJsonValue& object, const wchar_t* name, const QelString& text,
                     QelJsonAllocator& allocator) {
    object.AddMember(QelValueJson::MakeString(QelString(name), allocator),
                     QelValueJson::MakeString(text, allocator), allocator);
}

constexpr wchar_t QUOTE = L'"';

// Every double quote doubled, as the description's CSV cell carries it.
QelString DoubleQuotes(const QelString& text) {
    QelString doubled;
    doubled.reserve(text.size());
    for (wchar_t c : text) {
        if (c == QUOTE) doubled += QUOTE;
        doubled += c;
    }
    return doubled;
}

// Each run of n quotes made (n + 1) / 2: a doubled run back to its
// original length, and a run that lost one quote to a pair of surrounding
// quotes as well.
QelString HalveQuoteRuns(const QelString& text) {
    QelString single;
    single.reserve(text.size());
    size_t run = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] == QUOTE) {
            ++run;
            continue;
        }
        single.append((run + 1) / 2, QUOTE);
        run = 0;
        if (i < text.size()) single += text[i];
    }
    return single;
}

// Undoes DoubleQuotes on the cell text that reading gives back. Reading takes
// one quote off each end of a cell that begins and ends with one, which
// leaves an odd run of quotes at either end; every run of n quotes therefore
// stands for (n + 1) / 2. A text of quotes alone lost both of those from one
// run, so it stands for one more than half of them.
QelString UndoubleQuotes(const QelString& text) {
    if (!text.empty() && text.find_first_not_of(QUOTE) == QelString::npos) {
        return QelString(text.size() / 2 + 1, QUOTE);
    }
    return HalveQuoteRuns(text);
}

// The description in a CSV cell as its line holds it: reading takes one pair
// of quotes off a cell that begins and ends with one, and the doubling is
// undone. The cell of two quotes alone lost its only run with that pair, so
// it stands for one quote, as UndoubleQuotes counts a run of quotes alone.
QelString DescriptionFromLine(const QelString& cell) {
    if (cell.empty()) return QelString();
    const QelString text = cell.Unquote();
    if (text.empty()) return QelString(1, QUOTE);
    return UndoubleQuotes(text);
}

// Whether every run of quotes in the text is of even length (true for a text
// without quotes).
bool QuotesComeInPairs(const QelString& text) {
    size_t run = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] == QUOTE) {
            ++run;
        } else if (run % 2 != 0) {
            return false;
        } else {
            run = 0;
        }
    }
    return true;
}

// The product, name, type, value or default value cell as its line holds
// it. A cell in quotes whose quotes inside all come in pairs holds a text
// written with its quotes doubled (TextCell), as a spreadsheet writes one:
// each pair stands for one quote. Any other cell loses one pair of
// surrounding quotes and keeps its other quotes, as the form has always been
// read.
QelString TextFromLine(const QelString& cell) {
    if (cell.size() >= 2 && cell.front() == QUOTE && cell.back() == QUOTE) {
        const QelString inside = cell.Substr(1, cell.size() - 2);
        if (QuotesComeInPairs(inside)) return HalveQuoteRuns(inside);
    }
    return cell.Unquote();
}

// Whether the CSV writer's own cell for the text (the text, in quotes when it
// holds the separator) reads back as that text: one cell, also when another
// follows it, that gives the text through TextFromLine.
bool WrittenAsItReads(const QelString& text, bool last) {
    std::vector<QelValue> cells(1, QelValue(text));
    if (!last) cells.emplace_back();
    std::wistringstream line(QelFile_csv::CsvRow(cells).ToString());
    QelFile_csv::CsvRow back;
    return back.Read(line) && back.GetCellCount() == static_cast<int>(cells.size()) &&
           TextFromLine(back.GetText(0)) == text;
}

// The cell that carries a text of the CSV form other than the description.
// A text that the writer's own cell gives back unchanged goes as it is, as
// it always has. Any other text (a quote without its partner, quotes at both
// ends, quotes in pairs beside a separator) goes in quotes with every quote
// doubled, as the description's quotes are; the writer adds the surrounding
// quotes itself when the text holds the separator. A line break reads back
// in neither form, and the writer refuses it.
QelValue TextCell(const QelValue& value, bool last) {
    if (value.GetType() != QelValueType::STRING) return value;
    const QelString text = value.ToString();
    if (text.find(QUOTE) == QelString::npos || WrittenAsItReads(text, last)) return value;
    const QelString doubled = DoubleQuotes(text);
    if (doubled.find(QelFile_csv::GetSeparator()) != QelString::npos) return QelValue(doubled);
    QelString quoted(1, QUOTE);
    quoted += doubled;
    quoted += QUOTE;
    return QelValue(quoted);
}

// The cell of a value or a default value: a text as TextCell gives it, and
// an empty text as a pair of quotes, which reads back as an empty text where
// an empty cell reads as no value (and the import skips a line without one).
QelValue ValueCell(const QelValue& value, bool last) {
    if (value.GetType() == QelValueType::STRING && value.ToString().empty()) return QelValue(QelString(2, QUOTE));
    return TextCell(value, last);
}

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Past a '+' or '-' at pos, if there is one.
size_t SkipSign(const QelString& text, size_t pos) {
    return (pos < text.size() && (text[pos] == L'+' || text[pos] == L'-')) ? pos + 1 : pos;
}

// Past the digits from pos on.
size_t SkipDigits(const QelString& text, size_t pos) {
    while (pos < text.size() && IsDigit(text[pos])) ++pos;
    return pos;
}

// A whole number in the int range: an optional sign, then digits only.
bool ReadWholeNumber(const QelString& text, int& number) {
    const size_t start = SkipSign(text, 0);
    if (start == text.size() || SkipDigits(text, start) != text.size()) return false;
    long long value = 0;
    for (size_t i = start; i < text.size(); ++i) {
        value = value * 10 + (text[i] - L'0');
        if (value > 2147483648LL) return false;
    }
    if (text[0] == L'-') value = -value;
    if (value > 2147483647LL) return false;
    number = static_cast<int>(value);
    return true;
}

// A finite number: an optional sign, digits with at most one point (at least
// one digit), and an optional exponent of 'e' or 'E', a sign and digits.
bool ReadDecimalNumber(const QelString& text, double& number) {
    const size_t start = SkipSign(text, 0);
    size_t pos = SkipDigits(text, start);
    size_t digits = pos - start;
    if (pos < text.size() && text[pos] == L'.') {
        const size_t fraction = SkipDigits(text, pos + 1);
        digits += fraction - (pos + 1);
        pos = fraction;
    }
    if (digits == 0) return false;
    if (pos < text.size() && (text[pos] == L'e' || text[pos] == L'E')) {
        const size_t exponent = SkipSign(text, pos + 1);
        pos = SkipDigits(text, exponent);
        if (pos == exponent) return false;
    }
    if (pos != text.size()) return false;
    const double value = text.ToDouble();
    if (!std::isfinite(value)) return false;
    number = value;
    return true;
}

}  // namespace

QelSetting::QelSetting() = default;

QelSetting::QelSetting(const QelString& name, const QelString& description, const QelValue& value,
                       const QelString& product, bool flag)
    : m_name(name),
      m_description(description),
      m_valueType(value.GetType()),
      m_value(value),
      m_product(product),
      m_flag(flag) {}

QelSetting::QelSetting(const QelJsonValue& json) : QelSetting() { FromJson(json); }

QelSetting::QelSetting(const QelRowMap& cells) : QelSetting() {
    for (const auto& cell : cells) {
        const QelString& column = cell.first;
        if (column == COLUMN_PRODUCT) {
            m_product = cell.second.ToString();
        } else if (column == COLUMN_SETTING_NAME) {
            m_name = cell.second.ToString();
        } else if (column == COLUMN_DESCRIPTION) {
            m_description = UndoubleQuotes(cell.second.ToString());
        } else if (column == COLUMN_VALUE_TYPE) {
            m_valueType = TypeFromName(cell.second.ToString());
        } else if (column == COLUMN_VALUE) {
            m_value = cell.second;
        } else if (column == COLUMN_DEFAULT_VALUE) {
            m_defaultValue = cell.second;
        } else if (column == COLUMN_LIST_VALUES) {
            m_listValues.clear();
            for (const QelString& text : cell.second.GetList()) m_listValues.emplace_back(text);
        }
    }
}

QelSetting::QelSetting(const QelString& jsonText, const QelString& key) : QelSetting() {
    ParseObject(jsonText, key, *this);
}

QelSetting QelSetting::FromCsvLine(const QelRowMap& lineTexts) {
    QelSetting setting;
    QelString value;
    QelString defaultValue;
    for (const auto& cell : lineTexts) {
        const QelString& column = cell.first;
        const QelString text = cell.second.ToString();  // empty for a NONE cell
        if (column == COLUMN_PRODUCT) {
            setting.m_product = TextFromLine(text);
        } else if (column == COLUMN_SETTING_NAME) {
            setting.m_name = TextFromLine(text);
        } else if (column == COLUMN_DESCRIPTION) {
            setting.m_description = DescriptionFromLine(text);
        } else if (column == COLUMN_VALUE_TYPE) {
            setting.m_valueType = TypeFromName(TextFromLine(text));
        } else if (column == COLUMN_VALUE) {
            value = text;
        } else if (column == COLUMN_DEFAULT_VALUE) {
            defaultValue = text;
        }
    }
    // The values last: the type cell may follow them.
    if (!value.empty()) setting.m_value = ReadCsvValue(TextFromLine(value), setting.m_valueType);
    if (!defaultValue.empty()) setting.m_defaultValue = ReadCsvValue(TextFromLine(defaultValue), setting.m_valueType);
    return setting;
}

QelValue QelSetting::ReadCsvValue(const QelString& text, const QelValueType& declared) {
    switch (declared.GetNumber()) {
        case QelValueType::NONE: return QelValue::FromString(text);
        case QelValueType::BOOL:
            if (text.IsBool()) return QelValue(text.ToBool());
            break;
        case QelValueType::INT: {
            int number = 0;
            if (ReadWholeNumber(text, number)) return QelValue(number);
            break;
        }
        case QelValueType::DOUBLE: {
            double number = 0.0;
            if (ReadDecimalNumber(text, number)) return QelValue(number);
            break;
        }
        default: break;
    }
    return QelValue(text);
}

// ----- Fields -----

bool QelSetting::GetBool() const { return m_value.GetType() == QelValueType::BOOL && m_value.GetBool(); }

QelString QelSetting::GetName(const QelSettingPtr& setting) { return setting ? setting->m_name : QelString(); }

QelString QelSetting::GetDescription(const QelSettingPtr& setting) {
    return setting ? setting->m_description : QelString();
}

QelString QelSetting::GetProduct(const QelSettingPtr& setting) {
    return setting ? setting->m_product : QelString();
}

QelValue QelSetting::GetValue(const QelSettingPtr& setting) {
    return setting ? setting->m_value : QelValue(QelString());
}

bool QelSetting::HasValue(const QelSettingPtr& setting) { return setting && setting->HasValue(); }

bool QelSetting::GetBool(const QelSettingPtr& setting) { return setting && setting->GetBool(); }

void QelSetting::SetValue(const QelSettingPtr& setting, const QelValue& value) {
    if (setting) setting->m_value = value;
}

void QelSetting::SetProduct(const QelSettingPtr& setting, const QelString& product) {
    if (setting) setting->m_product = product;
}

// ----- Orderings and grouping -----

bool QelSetting::operator<(const QelSetting& other) const {
    if (m_id > 0 && other.m_id > 0 && m_id != other.m_id) return m_id < other.m_id;
    return m_name.compare(other.m_name) < 0;
}

bool QelSetting::LessByName(const QelSetting& a, const QelSetting& b) { return a.m_name.compare(b.m_name) < 0; }

bool QelSetting::LessByProductAndName(const QelSetting& a, const QelSetting& b) {
    const int products = a.m_product.compare(b.m_product);
    if (products != 0) return products < 0;
    return LessByName(a, b);
}

std::map<QelString, QelSettingList> QelSetting::GroupByProduct(const QelSettingList& settings) {
    std::map<QelString, QelSettingList> groups;
    for (const QelSetting& setting : settings) groups[setting.m_product].push_back(setting);
    for (auto& group : groups) std::sort(group.second.begin(), group.second.end(), LessByName);
    return groups;
}

QelSettingPtrList QelSetting::ToSharedList(const QelSettingList& settings) {
    QelSettingPtrList shared;
    shared.reserve(settings.size());
    for (const QelSetting& setting : settings) shared.push_back(std::make_shared<QelSetting>(setting));
    return shared;
}

// ----- JSON -----

QelValue QelSetting::ReadValueMember(const QelJsonValue& member) const {
    if (m_valueType == QelValueType::BOOL) {
        if (member.IsString()) return QelValue(QelString(member.GetString()).ToBool());
        if (member.IsBool()) return QelValue(member.GetBool());
    } else if (m_valueType == QelValueType::STRING) {
        if (member.IsString()) return QelValue(QelString(member.GetString()));
    }
    // Any other declared type, or a member that is not the string the writer
    // gives: the JSON value as it is.
    return QelValueJson::ToValue(member);
}

QelError QelSetting::FromJson(const QelJsonValue& json) {
    if (json.IsNull() || !json.IsObject()) return QelError(QelErrorCode::BAD_INPUTS);

    QelError result = QelValueJson::GetValueInt(json, QelSharedConstants::KEY_ID, m_id);
    result = QelValueJson::GetValueString(json, QelSharedConstants::KEY_NAME, m_name);
    result = QelValueJson::GetValueString(json, QelSharedConstants::KEY_DESCRIPTION, m_description);
    result = QelValueJson::GetValueString(json, QelSharedConstants::KEY_PRODUCT, m_product);
    QelString typeName;
    result = QelValueJson::GetValueString(json, QelSharedConstants::KEY_VALUE_TYPE, typeName);
    if (!result.IsError()) m_valueType = TypeFromName(typeName);

    const auto value = json.FindMember(QelSharedConstants::KEY_VALUE);
    if (value != json.MemberEnd() && !value->value.IsNull()) m_value = ReadValueMember(value->value);
    const auto defaultValue = json.FindMember(QelSharedConstants::KEY_DEFAULT_VALUE);
    if (defaultValue != json.MemberEnd() && !defaultValue->value.IsNull()) {
        m_defaultValue = ReadValueMember(defaultValue->value);
    }

    if (QelValueJson::HasMember(json, QelSharedConstants::KEY_LIST_VALUES)) {
        std::vector<QelString> texts;
        result = QelValueJson::GetValueStringArray(json, QelSharedConstants::KEY_LIST_VALUES, texts);
        for (const QelString& text : texts) m_listValues.push_back(QelValue::FromString(text));
    }
    return result;
}

QelError QelSetting::ToJson(QelJsonValue& json, QelJsonAllocator& allocator) const {
    if (!json.IsObject()) json.SetObject();
    if (m_id > 0) {
        json.AddMember(QelValueJson::MakeString(QelSharedConstants::KEY_ID, allocator), QelJsonValue(m_id),
                       allocator);
    }
    if (!m_name.empty()) AddStringMember(json, QelSharedConstants::KEY_NAME, m_name, allocator);
    if (!m_description.empty()) {
        AddStringMember(json, QelSharedConstants::KEY_DESCRIPTION, m_description, allocator);
    }
    if (m_value.HasValue()) AddStringMember(json, QelSharedConstants::KEY_VALUE, m_value.ToString(), allocator);
    if (m_defaultValue.HasValue()) {
        AddStringMember(json, QelSharedConstants::KEY_DEFAULT_VALUE, m_defaultValue.ToString(), allocator);
    }
    if (m_valueType.IsValid()) {
        AddStringMember(json, QelSharedConstants::KEY_VALUE_TYPE, TypeName(m_valueType), allocator);
    }
    if (!m_product.empty()) AddStringMember(json, QelSharedConstants::KEY_PRODUCT, m_product, allocator);
    return QelError();
}

QelSettingList QelSetting::ReadList(const QelJsonValue& json, const QelString& key) {
    QelSettingList settings;
    if (!json.IsObject()) return settings;
    const auto member = json.FindMember(key.c_str());
    if (member == json.MemberEnd() || !member->value.IsArray()) return settings;
    for (const QelJsonValue& element : member->value.GetArray()) {
        if (element.IsObject()) settings.emplace_back(element);
    }
    return settings;
}

QelSettingList QelSetting::ParseList(const QelString& jsonText, const QelString& key) {
    QelJsonDocument document;
    if (!QelJsonParse(document, jsonText)) return QelSettingList();
    return ReadList(document, key);
}

QelError QelSetting::ReadObjectMember(const QelJsonValue& json, const QelString& key, QelSetting& setting) {
    if (json.IsNull() || !json.IsObject()) return QelError(QelErrorCode::ITEM_EMPTY);
    const auto member = json.FindMember(key.c_str());
    if (member == json.MemberEnd()) return QelError(QelErrorCode::ITEM_NOT_FOUND);
    if (!member->value.IsObject()) return QelError(QelErrorCode::BAD_INPUTS);
    setting = QelSetting(member->value);
    return QelError();
}

QelError QelSetting::ParseObject(const QelString& jsonText, const QelString& key, QelSetting& setting) {
    QelJsonDocument document;
    QelJsonParse(document, jsonText);  // text that is no JSON leaves the document null
    return ReadObjectMember(document, key, setting);
}

QelString QelSetting::SingularKey() { return QelAppServerResource::Setting.SingularKey(); }

QelString QelSetting::PluralKey() { return QelAppServerResource::Setting.PluralKey(); }

// ----- CSV -----

std::vector<QelValue> QelSetting::CsvColumns() {
    return {QelValue(COLUMN_PRODUCT),    QelValue(COLUMN_SETTING_NAME), QelValue(COLUMN_DESCRIPTION),
            QelValue(COLUMN_VALUE_TYPE), QelValue(COLUMN_VALUE),        QelValue(COLUMN_DEFAULT_VALUE)};
}

std::vector<QelValue> QelSetting::ToCsvRow() const {
    // The default value is the last cell of its line.
    return {TextCell(QelValue(m_product), false),  TextCell(QelValue(m_name), false),
            QelValue(DoubleQuotes(m_description)), QelValue(TypeName(m_valueType)),
            ValueCell(m_value, false),             ValueCell(m_defaultValue, true)};
}

// ----- Type names -----

QelString QelSetting::TypeName(const QelValueType& type) { return type.ToString(); }

QelValueType QelSetting::TypeFromName(const QelString& name) { return QelValueType::FromString(name); }

}  // namespace quelmarin
