/*
 * Maps fitting class numbers to their upper-case names through a table indexed by the number, and
 * builds the fitting code record on that class. A code gets its class by parsing its name, both in
 * the name constructor and in FromJson. A name that names no class gives class 0. IsReducing,
 * IsBranch, IsCorner and IsLet each test the class against a fixed set of numbers. GetEndCount
 * overrides the stored end count for NOBREAK.
 */
#include "common/records/QelPipingFittingCode.h"

#include "common/files/QelValueJson.h"

namespace quelmarin {

namespace {

// Indexed by class number; 0 has no name.
const wchar_t* const kClassNames[] = {
    L"",
    L"INLINE",
    L"INLINE_REDUCING",
    L"INLINE_JOINT",
    L"FLANGE",
    L"GASKET",
    L"CORNER",
    L"CORNER_REDUCING",
    L"CORNER_LET",
    L"ELBOW",
    L"BRANCH",
    L"BRANCH_REDUCING",
    L"BRANCH_LET",
    L"NOBREAK",
};

}  // namespace

QelPipingFittingClass& QelPipingFittingClass::operator++() {
    // Holding at END keeps repeated increments from running past 14.
    if (m_value != END) ++m_value;
    return *this;
}

QelPipingFittingClass QelPipingFittingClass::operator++(int) { return ++*this; }

QelString QelPipingFittingClass::ToString() const {
    // This check guards the table index. NONE would find the empty entry anyway, but END or a
    // negative number would index outside the table.
    if (!IsValid()) return QelString();
    return QelString(kClassNames[m_value]);
}

int QelPipingFittingClass::Parse(const QelString& text) {
    // The loop starts at INLINE, so the empty name at index 0 is never matched. An empty text
    // therefore gives NONE, just as an unknown one does.
    for (int value = INLINE; value <= NOBREAK; ++value) {
        if (text == kClassNames[value]) return value;
    }
    return NONE;
}

// ---------------------------------------------------------------------------

QelPipingFittingCode::QelPipingFittingCode(const QelPipingFittingClass& fittingClass)
    : m_fittingClass(fittingClass) {
    // NONE, END or any number outside the classes leaves m_name empty.
    if (m_fittingClass.IsValid()) m_name = m_fittingClass.ToString();
}

QelPipingFittingCode::QelPipingFittingCode(const QelString& name) : m_fittingClass(QelPipingFittingClass::Parse(name)) {
    // "ELBOW" gives class 9 and keeps the name. "elbow" parses to 0, so the name stays empty.
    if (m_fittingClass.IsValid()) m_name = name;
}

QelPipingFittingCode::QelPipingFittingCode(const QelJsonValue& value) { FromJson(value); }

bool QelPipingFittingCode::operator==(const QelPipingFittingCode& other) const {
    // Ids decide only when both are above 0. If either id is 0 or below, two codes of the same
    // class compare equal whatever their ids.
    if (m_id > 0 && other.m_id > 0) return m_id == other.m_id;
    return m_fittingClass == other.m_fittingClass;
}

bool QelPipingFittingCode::operator<(const QelPipingFittingCode& other) const {
    // Only the class number is used: INLINE (1) sorts before ELBOW (9), and ids are not looked at.
    return m_fittingClass < other.m_fittingClass;
}

QelString QelPipingFittingCode::GetName(const QelPipingFittingCode* record) {
    return record != nullptr ? record->m_name : QelString();
}

QelPipingFittingClass QelPipingFittingCode::GetFittingClass(const QelPipingFittingCode* record) {
    return record != nullptr ? record->m_fittingClass : QelPipingFittingClass();
}

int QelPipingFittingCode::GetEndCount(const QelPipingFittingCode* record) {
    if (record == nullptr) return -1;
    // NOBREAK always gives two ends, so a stored end count of 3 still yields 2.
    if (record->m_fittingClass == QelPipingFittingClass::NOBREAK) return 2;
    return record->m_endCount;
}

bool QelPipingFittingCode::IsReducing() const {
    const int value = m_fittingClass.ToInt();
    return value == QelPipingFittingClass::INLINE_REDUCING || value == QelPipingFittingClass::CORNER_REDUCING ||
           value == QelPipingFittingClass::BRANCH_REDUCING;
}

bool QelPipingFittingCode::IsBranch() const {
    const int value = m_fittingClass.ToInt();
    return value == QelPipingFittingClass::BRANCH || value == QelPipingFittingClass::BRANCH_REDUCING ||
           value == QelPipingFittingClass::BRANCH_LET;
}

bool QelPipingFittingCode::IsCorner() const {
    const int value = m_fittingClass.ToInt();
    return value == QelPipingFittingClass::CORNER || value == QelPipingFittingClass::CORNER_REDUCING ||
           value == QelPipingFittingClass::CORNER_LET || value == QelPipingFittingClass::ELBOW;
}

bool QelPipingFittingCode::IsLet() const {
    const int value = m_fittingClass.ToInt();
    return value == QelPipingFittingClass::CORNER_LET || value == QelPipingFittingClass::BRANCH_LET;
}

// Class 0 counts as breaking, so a code whose name did not parse is treated as breaking the
// pipeline.
bool QelPipingFittingCode::IsBreaking() const { return m_fittingClass != QelPipingFittingClass::NOBREAK; }

QelError QelPipingFittingCode::FromJson(const QelJsonValue& value) {
    if (!value.IsObject()) return QelError(3);
    QelValueJson::GetValueInt(value, L"id", m_id);
    // The class is parsed again only when "name" was read. A missing name keeps both the name and
    // the class.
    if (!QelValueJson::GetValueString(value, L"name", m_name).IsError()) {
        m_fittingClass = QelPipingFittingClass::Parse(m_name);
    }
    QelValueJson::GetValueString(value, L"description", m_description);
    QelValueJson::GetValueBool(value, L"changes_size", m_changesSize);
    QelValueJson::GetValueBool(value, L"breaks_pipeline", m_breaksPipeline);
    // The returned code comes from the "end_count" read alone. The earlier reads have already
    // changed the fields, whatever this one reports.
    return QelValueJson::GetValueInt(value, L"end_count", m_endCount);
}

QelError QelPipingFittingCode::ToJson(QelJsonValue& value, QelJsonAllocator& allocator) const {
    if (!value.IsObject()) value.SetObject();
    if (m_id >= 0) value.AddMember(L"id", m_id, allocator);
    if (!m_name.empty()) value.AddMember(L"name", QelValueJson::MakeString(m_name, allocator), allocator);
    if (!m_description.empty()) {
        value.AddMember(L"description", QelValueJson::MakeString(m_description, allocator), allocator);
    }
    if (m_endCount >= 0) value.AddMember(L"end_count", m_endCount, allocator);
    // Both flags are written even when false, unlike the members above, which are left out when
    // unset.
    value.AddMember(L"breaks_pipeline", m_breaksPipeline, allocator);
    value.AddMember(L"changes_size", m_changesSize, allocator);
    return QelError(0);
}

}  // namespace quelmarin
