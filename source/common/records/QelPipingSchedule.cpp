/*
 * Builds piping schedule records from texts or from a JSON object, reads and writes their id,
 * value and description as JSON, and gives null-safe access to the two texts, which come back
 * empty for a null record.
 */
#include "common/records/QelPipingSchedule.h"

#include "common/files/QelValueJson.h"

namespace quelmarin {

QelPipingSchedule::QelPipingSchedule(const QelString& value, const QelString& description)
    : m_value(value), m_description(description) {}

QelPipingSchedule::QelPipingSchedule(const QelJsonValue& value) : m_deleteCounts(value) { FromJson(value); }

QelString QelPipingSchedule::GetValue(const QelPipingSchedule* record) {
    return record != nullptr ? record->m_value : QelString();
}

QelString QelPipingSchedule::GetDescription(const QelPipingSchedule* record) {
    return record != nullptr ? record->m_description : QelString();
}

// Every member is attempted in turn, and the codes of the id and value reads are dropped, so a
// missing value alone still returns the code of a good description read.
QelError QelPipingSchedule::FromJson(const QelJsonValue& value) {
    if (!value.IsObject()) return QelError(3);
    QelValueJson::GetValueInt(value, L"id", m_id);
    QelValueJson::GetValueString(value, L"value", m_value);
    return QelValueJson::GetValueString(value, L"description", m_description);
}

QelError QelPipingSchedule::ToJson(QelJsonValue& value, QelJsonAllocator& allocator) const {
    if (!value.IsObject()) value.SetObject();
    // An id of 0 is written, while any negative id leaves the member out.
    if (m_id >= 0) value.AddMember(L"id", m_id, allocator);
    if (!m_value.empty()) value.AddMember(L"value", QelValueJson::MakeString(m_value, allocator), allocator);
    if (!m_description.empty()) {
        value.AddMember(L"description", QelValueJson::MakeString(m_description, allocator), allocator);
    }
    return QelError(0);
}

}  // namespace quelmarin
