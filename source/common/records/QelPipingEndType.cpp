/*
 * Converts end types between the web service's JSON and the cache file, offers accessors that take
 * a null record, and splits comma-separated code lists. FromJson only overwrites the members the
 * object names. ToJson always writes a name, using the code when the name is empty. ToCacheJson
 * writes only the non-empty texts, so an empty name stays empty when the cache is read back.
 */
#include "common/records/QelPipingEndType.h"

#include "common/files/QelValueJson.h"
#include "common/foundation/QelStringUtil.h"

namespace quelmarin {

QelPipingEndType::QelPipingEndType(const QelString& code, const QelString& name) : m_name(name), m_code(code) {}

QelPipingEndType::QelPipingEndType(const QelJsonValue& value) { FromJson(value); }

QelString QelPipingEndType::GetCode(const QelPipingEndType* record) {
    return record != nullptr ? record->m_code : QelString();
}

QelString QelPipingEndType::GetName(const QelPipingEndType* record) {
    return record != nullptr ? record->m_name : QelString();
}

QelString QelPipingEndType::DisplayText(const QelPipingEndType* record) {
    if (record == nullptr) return QelString();
    // For code "150" and name "Flange" this gives "150 - Flange"; an empty name still leaves the
    // separator, as "150 - ".
    return record->m_code + L" - " + record->m_name;
}

QelError QelPipingEndType::FromJson(const QelJsonValue& value) {
    if (!value.IsObject()) return QelError(3);
    // Each getter leaves its member unchanged when the key is missing or mistyped, so a partial
    // object updates only what it names.
    QelValueJson::GetValueInt(value, L"id", m_id);
    QelValueJson::GetValueString(value, L"name", m_name);
    QelValueJson::GetValueString(value, L"code", m_code);
    return QelError(0);
}

QelError QelPipingEndType::ToJson(QelJsonValue& value, QelJsonAllocator& allocator) const {
    if (!value.IsObject()) value.SetObject();
    if (m_id >= 0) value.AddMember(L"id", m_id, allocator);
    if (!m_code.empty()) value.AddMember(L"code", QelValueJson::MakeString(m_code, allocator), allocator);
    // The service always receives a name; a record with only code "150" is sent with name "150".
    const QelString& name = m_name.empty() ? m_code : m_name;
    value.AddMember(L"name", QelValueJson::MakeString(name, allocator), allocator);
    return QelError(0);
}

QelError QelPipingEndType::ToCacheJson(QelJsonValue& value, QelJsonAllocator& allocator) const {
    if (!value.IsObject()) value.SetObject();
    if (m_id >= 0) value.AddMember(L"id", m_id, allocator);
    if (!m_code.empty()) value.AddMember(L"code", QelValueJson::MakeString(m_code, allocator), allocator);
    // There is no code fallback here, unlike ToJson, so an empty name is not replaced by the code
    // in the cache.
    if (!m_name.empty()) value.AddMember(L"name", QelValueJson::MakeString(m_name, allocator), allocator);
    return QelError(0);
}

std::vector<QelString> QelPipingEndType::SplitCodes(const QelString& text) {
    std::vector<QelString> pieces;
    QelString piece;
    bool inQuotes = false;
    for (wchar_t c : text) {
        // The quote toggles the state and is itself kept in the piece, so Unquote can strip the
        // surrounding pair later: A,"B,C" gives the pieces A and B,C.
        if (c == L'"') inQuotes = !inQuotes;
        if (c == L',' && !inQuotes) {
            pieces.push_back(piece.Unquote());
            piece.clear();
        } else {
            piece.push_back(c);
        }
    }
    // The last piece is pushed after the loop, so an empty text gives one empty piece and a
    // trailing comma gives a trailing empty piece.
    pieces.push_back(piece.Unquote());
    return pieces;
}

}  // namespace quelmarin
