/*
 * Builds a material record from arguments, a two-column table or a JSON object, and writes it as
 * JSON in two forms. ToJson is the body sent to the web service: description and filename fall
 * back to the code when empty, and a density of 0 becomes 1. ToCacheJson writes only the texts
 * that are not empty and any finite density as it is. SetMaterialType checks the type word; the
 * constructor goes through it, FromJson stores the type from the object without that check, and
 * FromTable never sets the type.
 */
#include "common/records/QelMaterial.h"

#include <cmath>

#include "common/files/QelValueJson.h"

namespace quelmarin {

QelMaterial::QelMaterial(const QelString& code, const QelString& materialType, const QelString& description,
                         const double& density, const QelString& filename)
    : m_code(code), m_description(description), m_density(density), m_filename(filename) {
    // The code of SetMaterialType is dropped: a word other than the three leaves the type as
    // default-constructed, while the other fields are kept.
    SetMaterialType(materialType);
}

QelMaterial::QelMaterial(const QelJsonValue& value) { FromJson(value); }

QelString QelMaterial::GetCode(const QelMaterial* record) { return record != nullptr ? record->m_code : QelString(); }

QelString QelMaterial::GetMaterialType(const QelMaterial* record) {
    return record != nullptr ? record->m_materialType : QelString();
}

QelString QelMaterial::GetDescription(const QelMaterial* record) {
    return record != nullptr ? record->m_description : QelString();
}

QelString QelMaterial::GetFilename(const QelMaterial* record) {
    return record != nullptr ? record->m_filename : QelString();
}

// A null record reads as -1.0, a value that ToJson would leave out.
double QelMaterial::GetDensity(const QelMaterial* record) { return record != nullptr ? record->m_density : -1.0; }

QelError QelMaterial::SetMaterialType(const QelString& materialType) {
    // Only the test ignores case and outer spaces: " Pipe " passes, and the stored text is the one
    // given, as it came.
    const QelString word = materialType.MakeLower().Trim();
    if (word != L"pipe" && word != L"fitting" && word != L"insulation") return QelError(18);
    m_materialType = materialType;
    return QelError(0);
}

QelError QelMaterial::FromTable(const std::vector<std::vector<QelValue>>& rows) {
    // A table with no rows gives 3; rows that match no name still give 0 and change nothing.
    if (rows.empty()) return QelError(3);
    for (const std::vector<QelValue>& row : rows) {
        // A row needs a name cell and a value cell; any further cells are ignored.
        if (row.size() < 2) continue;
        const QelString name = row[0].ToString();
        const QelValue& value = row[1];
        if (name == L"MATL_CODE") {
            m_code = value.GetString();
        } else if (name == L"MATL_DESC") {
            m_description = value.GetString();
        } else if (name == L"MATL_DENSITY") {
            m_density = value.GetNumber();
        } else if (name == L"MATL_FILE") {
            m_filename = value.GetString();
        }
    }
    return QelError(0);
}

QelError QelMaterial::FromJson(const QelJsonValue& value) {
    if (!value.IsObject()) return QelError(3);
    // Every read's code is dropped, so any object gives 0.
    QelValueJson::GetValueInt(value, L"id", m_id);
    QelValueJson::GetValueString(value, L"code", m_code);
    QelValueJson::GetValueString(value, L"description", m_description);
    QelValueJson::GetValueString(value, L"filename", m_filename);
    QelValueJson::GetValueString(value, L"material_type", m_materialType);
    const auto density = value.FindMember(L"density");
    if (density != value.MemberEnd()) {
        if (density->value.IsDouble()) {
            m_density = density->value.GetDouble();
        } else if (density->value.IsString()) {
            m_density =
                QelString(std::wstring(density->value.GetString(), density->value.GetStringLength())).ToDouble();
        }
    }
    return QelError(0);
}

QelError QelMaterial::ToJson(QelJsonValue& value, QelJsonAllocator& allocator) const {
    if (!value.IsObject()) value.SetObject();
    // An unsaved record (id -1) sends no id; 0 and above are sent.
    if (m_id >= 0) value.AddMember(L"id", m_id, allocator);
    if (!m_code.empty()) value.AddMember(L"code", QelValueJson::MakeString(m_code, allocator), allocator);
    if (!m_materialType.empty()) {
        value.AddMember(L"material_type", QelValueJson::MakeString(m_materialType, allocator), allocator);
    }
    // Description and filename always go out, taking the code when empty: code "A106" with no
    // description sends "A106" as the description.
    value.AddMember(L"description", QelValueJson::MakeString(m_description.empty() ? m_code : m_description, allocator),
                    allocator);
    value.AddMember(L"filename", QelValueJson::MakeString(m_filename.empty() ? m_code : m_filename, allocator),
                    allocator);
    // 7.85 goes out as 7.85, 0 goes out as 1.0, and a negative density is left out.
    if (m_density > 0.0) {
        value.AddMember(L"density", m_density, allocator);
    } else if (m_density == 0.0) {
        value.AddMember(L"density", 1.0, allocator);
    }
    return QelError(0);
}

QelError QelMaterial::ToCacheJson(QelJsonValue& value, QelJsonAllocator& allocator) const {
    if (!value.IsObject()) value.SetObject();
    if (m_id >= 0) value.AddMember(L"id", m_id, allocator);
    // The entries refer to the fields themselves, so building the table copies no text.
    const struct {
        const wchar_t* name;
        const QelString& text;
    } texts[] = {{L"code", m_code},
                 {L"material_type", m_materialType},
                 {L"description", m_description},
                 {L"filename", m_filename}};
    for (const auto& text : texts) {
        // Unlike ToJson, an empty text is left out rather than filled from the code.
        if (text.text.empty()) continue;
        QelJsonValue name = QelValueJson::MakeString(text.name, allocator);
        value.AddMember(name, QelValueJson::MakeString(text.text, allocator), allocator);
    }
    // JSON has no form for an infinite number or NaN.
    if (std::isfinite(m_density)) value.AddMember(L"density", m_density, allocator);
    return QelError(0);
}

}  // namespace quelmarin
