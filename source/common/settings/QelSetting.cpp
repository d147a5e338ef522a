#include "common/settings/QelSetting.h"

#include <algorithm>
#include <cmath>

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

// The description as its CSV cell carries it: every double quote doubled.
QelString DoubleQuotes(const QelString& text) {
    QelString doubled;
    doubled.reserve(text.size());
    for (wchar_t c : text) {
        if (c == QUOTE) doubled += QUOTE;
        doubled += c;
    }
    return doubled;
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
            setting.m_product = text.Unquote();
        } else if (column == COLUMN_SETTING_NAME) {
            setting.m_name = text.Unquote();
        } else if (column == COLUMN_DESCRIPTION) {
            setting.m_description = DescriptionFromLine(text);
        } else if (column == COLUMN_VALUE_TYPE) {
            setting.m_valueType = TypeFromName(text.Unquote());
        } else if (column == COLUMN_VALUE) {
            value = text;
        } else if (column == COLUMN_DEFAULT_VALUE) {
            defaultValue = text;
        }
    }
    // The values last: the type cell may follow them.
    if (!value.empty()) setting.m_value = ReadCsvValue(value.Unquote(), setting.m_valueType);
    if (!defaultValue.empty()) setting.m_defaultValue = ReadCsvValue(defaultValue.Unquote(), setting.m_valueType);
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
    return {QelValue(m_product), QelValue(m_name),           QelValue(DoubleQuotes(m_description)),
            QelValue(TypeName(m_valueType)), m_value, m_defaultValue};
}

// ----- Type names -----

QelString QelSetting::TypeName(const QelValueType& type) { return type.ToString(); }

QelValueType QelSetting::TypeFromName(const QelString& name) { return QelValueType::FromString(name); }

}  // namespace quelmarin
