#pragma once

#include <map>
#include <memory>
#include <vector>

#include "common/files/QelJson.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"
#include "common/foundation/QelValue.h"

namespace quelmarin {

class QelAppServerHttpMessage;
class QelSetting;

// Settings are shared: the container's loaded list and the sections hold the
// same objects, so a change through one holder is seen by all.
using QelSettingPtr = std::shared_ptr<QelSetting>;
using QelSettingList = std::vector<QelSetting>;
using QelSettingPtrList = std::vector<QelSettingPtr>;

// One named, typed configuration value: name, description, declared type,
// current value, default value, allowed values, the product section it
// belongs to and the web service's id (-1 until known).
//
// The declared type and the value's own type are separate facts: the readers
// set the declared type from the type name they find and the value from its
// own member or cell, so the two may differ.
class QelSetting {
public:
    QelSetting();
    // The declared type is the value's type.
    QelSetting(const QelString& name, const QelString& description, const QelValue& value,
               const QelString& product, bool flag = false);
    // FromJson on the value; fields whose member is missing keep the defaults.
    explicit QelSetting(const QelJsonValue& json);
    // From CSV cells keyed by column name ("PRODUCT", "SETTING NAME",
    // "DESCRIPTION", "VALUE TYPE", "VALUE", "DEFAULT VALUE", "LIST VALUES");
    // other keys are ignored. The description cell is taken as the CSV form
    // carries it, its double quotes doubled (ToCsvRow), and the doubling is
    // undone.
    explicit QelSetting(const QelRowMap& cells);
    // The object under key in a JSON text; a default setting on any failure.
    QelSetting(const QelString& jsonText, const QelString& key);
    // From the texts of one line of a CSV settings file, keyed by column
    // name, each cell as its line holds it (QelFile_csv::GetTextRows: one
    // pair of surrounding quotes not yet removed, NONE for an empty cell).
    // The product, name, description and type cells stay text, the
    // description's doubled quotes undone; the value and the default value
    // are read as the declared type (ReadCsvValue). A cell other than the
    // description that is in quotes with every quote inside doubled (as
    // ToCsvRow writes a text that would not read back otherwise) gives its
    // text with the doubling undone; any other cell loses one pair of
    // surrounding quotes and keeps its other quotes. Other keys are ignored.
    static QelSetting FromCsvLine(const QelRowMap& lineTexts);
    // The text of a CSV value cell (one pair of surrounding quotes removed)
    // read as the declared type: a STRING as it is; a BOOL from a boolean
    // word; an INT from a whole number with an optional sign; a DOUBLE from
    // a number with an optional sign, point and exponent. A text that does
    // not read as the declared type, and any text of a type without a text
    // form of its own, stays a STRING. Without a declared type the text
    // decides (QelValue::FromString).
    static QelValue ReadCsvValue(const QelString& text, const QelValueType& declared);

    QelSetting(const QelSetting&) = default;
    QelSetting& operator=(const QelSetting&) = default;

    // ----- Fields -----
    QelString GetName() const { return m_name; }
    QelString GetDescription() const { return m_description; }
    QelString GetProduct() const { return m_product; }
    QelValue GetValue() const { return m_value; }
    QelValueType GetValueType() const { return m_valueType; }
    QelValue GetDefaultValue() const { return m_defaultValue; }
    std::vector<QelValue> GetListValues() const { return m_listValues; }
    int GetId() const { return m_id; }
    // The value's own type is not NONE.
    bool HasValue() const { return m_value.HasValue(); }
    // The value's bool when the value is a BOOL, else false.
    bool GetBool() const;
    // Replaces the value; the declared type stays.
    void SetValue(const QelValue& value) { m_value = value; }
    void SetProduct(const QelString& product) { m_product = product; }
    bool GetFlag() const { return m_flag; }
    void SetFlag() { m_flag = true; }
    void ClearFlag() { m_flag = false; }

    // The same through a shared pointer that may be empty: a missing setting
    // has empty texts, a STRING value with an empty text, no value for
    // HasValue, false for GetBool, and ignores the setters.
    static QelString GetName(const QelSettingPtr& setting);
    static QelString GetDescription(const QelSettingPtr& setting);
    static QelString GetProduct(const QelSettingPtr& setting);
    static QelValue GetValue(const QelSettingPtr& setting);
    static bool HasValue(const QelSettingPtr& setting);
    static bool GetBool(const QelSettingPtr& setting);
    static void SetValue(const QelSettingPtr& setting, const QelValue& value);
    static void SetProduct(const QelSettingPtr& setting, const QelString& product);

    // ----- Orderings and grouping -----
    // By id when both ids are above 0 and differ, else by name (character codes).
    bool operator<(const QelSetting& other) const;
    static bool LessByName(const QelSetting& a, const QelSetting& b);
    // By product, then by name.
    static bool LessByProductAndName(const QelSetting& a, const QelSetting& b);
    // Product text to its settings, each list ordered by name.
    static std::map<QelString, QelSettingList> GroupByProduct(const QelSettingList& settings);
    // A new shared copy of every setting, in order.
    static QelSettingPtrList ToSharedList(const QelSettingList& settings);

    // ----- JSON -----
    // Reads the members of one object over the fields. 3 for null or a value
    // that is no object (nothing read); otherwise the code of the last read:
    // of "list_values" when present, else of "value_type".
    QelError FromJson(const QelJsonValue& json);
    // Writes the fields as members of one object (the value made an object
    // first); values travel as strings. Always 0.
    QelError ToJson(QelJsonValue& json, QelJsonAllocator& allocator) const;
    // One setting per object element of the array under key; empty when
    // there is no such array.
    static QelSettingList ReadList(const QelJsonValue& json, const QelString& key);
    static QelSettingList ParseList(const QelString& jsonText, const QelString& key);
    // The object under key: 5 when json is no object, 6 without the member,
    // 3 when the member is null or no object; setting untouched on failure.
    static QelError ReadObjectMember(const QelJsonValue& json, const QelString& key, QelSetting& setting);
    static QelError ParseObject(const QelString& jsonText, const QelString& key, QelSetting& setting);

    // "setting" and "settings": the member of one setting, and the REST path,
    // list member and settings-file root member.
    static QelString SingularKey();
    static QelString PluralKey();

    // ----- CSV -----
    // "PRODUCT", "SETTING NAME", "DESCRIPTION", "VALUE TYPE", "VALUE",
    // "DEFAULT VALUE".
    static std::vector<QelValue> CsvColumns();
    // The six cells in column order; the description with every double quote
    // doubled, the other texts as they are (the CSV writer quotes a cell that
    // holds the separator). A product, name, value or default value text
    // whose cell would not read back as that text (FromCsvLine) goes in
    // quotes with every quote doubled instead, and an empty value or default
    // text as a pair of quotes. A line break cannot be carried in any cell:
    // the CSV writer refuses it.
    std::vector<QelValue> ToCsvRow() const;

    // ----- Web service -----
    // GET "settings", "settings/<id>" (id above 0) or
    // "settings?product=<product>"; sent at once, the answer kept in the
    // returned message whatever the outcome.
    static QelAppServerHttpMessage RequestGet(int id, const QelString& product);
    // Every setting the web service gives; empty on any failure.
    static QelSettingList FetchAll();
    static QelSettingList FetchForProduct(const QelString& product);
    // One setting; a default setting (id -1) on any failure.
    static QelSetting FetchOne(int id);

    // The written type name ("bool", "string", ...; empty for NONE) and its
    // reading (upper-cased; "BOOLEAN" and "INTEGER" too; NONE otherwise).
    static QelString TypeName(const QelValueType& type);
    static QelValueType TypeFromName(const QelString& name);

private:
    // A "value" or "default_value" member read as the declared type asks.
    QelValue ReadValueMember(const QelJsonValue& member) const;

    QelString m_name;
    QelString m_description;
    QelValueType m_valueType;
    QelValue m_value;
    QelValue m_defaultValue;
    std::vector<QelValue> m_listValues;
    QelString m_product;
    bool m_flag = false;
    int m_id = -1;
};

}  // namespace quelmarin
