/*
 * Holds a catalogue pipe size with its texts, cross-section shape and length quantities, and moves
 * it to and from JSON in two forms: the service form of ToJson, with plain numbers beside one unit
 * id, and the cache form of ToCacheJson, with each length's array of unit entries. Both forms are
 * read through ReadJson, whose cacheForm flag changes only how an object without a usable unit id
 * is filled. The null-safe statics return fixed values for a null record. Create checks the
 * lengths the shape needs, posts a copy and reads the created record back into this size.
 */
#include "common/records/QelPipingSize.h"

#include <memory>

#include "common/caches/QelModelUnitGlobal.h"
#include "common/caches/QelModelUnitSystemGlobal.h"
#include "common/files/QelValueJson.h"
#include "common/records/QelModelUnitSystem.h"

namespace quelmarin {

namespace {

// The null-safe getters return this for a null record, so the caller still gets a LENGTH-typed
// quantity rather than an untyped one.
QelModelUnitValue NoLength() { return QelModelUnitValue(QelModelUnitType(QelModelUnitType::LENGTH)); }

// The length unit of the organization's default unit system; a default unit
// when the system is not known.
QelModelUnitLength DefaultLengthUnit() {
    // The system is held in a local shared pointer so that it stays alive while GetLengthUnit
    // reads it through the raw pointer.
    const std::shared_ptr<QelModelUnitSystem> system = QelModelUnitSystemGlobal::Instance()->GetDefaultSystem();
    return QelModelUnitSystem::GetLengthUnit(system.get());
}

// A length member: a floating-point number or a numeric text in the named
// unit when there is one; otherwise (and for arrays of unit entries) the
// reading that every record uses.
void ReadLength(const QelJsonValue& object, const QelString& name, const QelModelUnitLength* namedUnit,
                QelModelUnitValue& field) {
    // Without a named unit, a plain number has no unit to be attached to here, so every member
    // goes to the shared reader.
    if (namedUnit != nullptr) {
        const auto member = object.FindMember(name.c_str());
        if (member != object.MemberEnd()) {
            // An integer member fails IsDouble, so it falls through to ReadLengthMember just as an
            // array of unit entries does.
            if (member->value.IsDouble()) {
                field = QelModelUnitValue(*namedUnit, member->value.GetDouble());
                return;
            }
            if (member->value.IsString()) {
                // The text is built from the pointer and its length, so it need not be terminated;
                // for example "114.3" becomes 114.3 held in the named unit.
                const QelString text(std::wstring(member->value.GetString(), member->value.GetStringLength()));
                field = QelModelUnitValue(*namedUnit, text.ToDouble());
                return;
            }
        }
    }
    QelModelUnitValue::ReadLengthMember(object, name, field);
}

}  // namespace

QelPipingSize::QelPipingSize(const QelString& name, const QelString& description, const QelString& code)
    : m_name(name), m_code(code), m_description(description) {}

QelPipingSize::QelPipingSize(const QelString& name, const QelModelUnitValue& height, const QelModelUnitValue& width,
                             const QelString& description, const QelString& code)
    : m_name(name),
      m_code(code),
      m_description(description),
      m_crossSectionShape(QelPipingCrossSectionShape::RECTANGULAR),
      m_height(height),
      m_width(width) {}

QelPipingSize::QelPipingSize(const QelString& name, const QelModelUnitValue& diameter, const QelString& description,
                             const QelString& code)
    : m_name(name),
      m_code(code),
      m_description(description),
      m_crossSectionShape(QelPipingCrossSectionShape::CIRCULAR),
      m_diameter(diameter) {}

QelPipingSize::QelPipingSize(const QelJsonValue& value) : m_deleteCounts(value) { ReadJson(value, false); }

// The tag only selects the cache-form branch of ReadJson.
QelPipingSize::QelPipingSize(const QelJsonValue& value, QelCacheForm) : m_deleteCounts(value) {
    ReadJson(value, true);
}

QelString QelPipingSize::GetName(const QelPipingSize* record) {
    return record != nullptr ? record->m_name : QelString();
}

QelString QelPipingSize::GetCode(const QelPipingSize* record) {
    return record != nullptr ? record->m_code : QelString();
}

QelString QelPipingSize::GetDescription(const QelPipingSize* record) {
    return record != nullptr ? record->m_description : QelString();
}

QelModelUnitValue QelPipingSize::GetDiameter(const QelPipingSize* record) {
    return record != nullptr ? record->m_diameter : NoLength();
}

QelModelUnitValue QelPipingSize::GetHeight(const QelPipingSize* record) {
    return record != nullptr ? record->m_height : NoLength();
}

QelModelUnitValue QelPipingSize::GetWidth(const QelPipingSize* record) {
    return record != nullptr ? record->m_width : NoLength();
}

double QelPipingSize::GetDiameterIn(const QelPipingSize* record, const QelModelUnit& unit) {
    // Returning -1 for null keeps a null record apart from a size that holds no number for the
    // unit, which gives 0.
    if (record == nullptr) return -1.0;
    return record->m_diameter.GetValue(unit);
}

double QelPipingSize::GetHeightIn(const QelPipingSize* record, const QelModelUnit& unit) {
    if (record == nullptr) return -1.0;
    // A size that turned circular keeps any earlier height, but this reports 0 for it.
    if (!record->IsRectangular()) return 0.0;
    return record->m_height.GetValue(unit);
}

double QelPipingSize::GetWidthIn(const QelPipingSize* record, const QelModelUnit& unit) {
    if (record == nullptr) return -1.0;
    if (!record->IsRectangular()) return 0.0;
    return record->m_width.GetValue(unit);
}

QelPipingSectionType QelPipingSize::GetSectionType(const QelPipingSize* record) {
    return record != nullptr ? record->m_sectionType : QelPipingSectionType();
}

QelPipingCrossSectionShape QelPipingSize::GetCrossSectionShape(const QelPipingSize* record) {
    return record != nullptr ? record->m_crossSectionShape : QelPipingCrossSectionShape();
}

QelModelUnitLength QelPipingSize::GetUnit() const {
    // m_unit is not valid before any read, or after a cache-form read whose unit_id was below 1.
    if (QelModelUnit::IsValid(&m_unit)) return m_unit;
    return QelModelUnitLength();
}

void QelPipingSize::SetDiameter(const double& value, const QelModelUnit& unit) {
    m_diameter = QelModelUnitValue(unit, value);
    // A value of 0 or less keeps the current shape, so setting a diameter of 0 does not turn a
    // rectangular size circular, nor a circular one into anything else.
    if (value > 0) m_crossSectionShape = QelPipingCrossSectionShape::CIRCULAR;
}

void QelPipingSize::SetHeight(const double& value, const QelModelUnit& unit) {
    m_height = QelModelUnitValue(unit, value);
    // Either height or width alone switches a circular size to rectangular, even while the other
    // still has no values.
    if (value > 0) m_crossSectionShape = QelPipingCrossSectionShape::RECTANGULAR;
}

void QelPipingSize::SetWidth(const double& value, const QelModelUnit& unit) {
    m_width = QelModelUnitValue(unit, value);
    if (value > 0) m_crossSectionShape = QelPipingCrossSectionShape::RECTANGULAR;
}

// FromJson always takes the service form, so a unit_id below 1 gets the default system's length
// unit.
QelError QelPipingSize::FromJson(const QelJsonValue& value) { return ReadJson(value, false); }

QelError QelPipingSize::ReadJson(const QelJsonValue& value, const bool& cacheForm) {
    if (!value.IsObject()) return QelError(3);
    // Plain length numbers are taken in the default system's length unit.
    QelModelUnitSystemGlobal::Instance();

    QelValueJson::GetValueInt(value, L"id", m_id);
    QelValueJson::GetValueString(value, L"name", m_name);
    QelValueJson::GetValueString(value, L"code", m_code);
    QelValueJson::GetValueString(value, L"description", m_description);

    // The lengths are written as plain numbers beside the "unit_id" of the
    // unit they are in, so plain numbers are taken in the unit the object
    // names; only an object without a usable unit leaves them to the default
    // system's length unit.
    const int unitId = QelModelUnit::ReadIdFromJson(value);
    const QelModelUnitLength* namedUnit = nullptr;
    // Ids below 1 are not looked up, and the branch further down fills m_unit for them.
    if (unitId >= 1) {
        m_unit = QelModelUnitLength(*QelModelUnitGlobal::Instance()->FindById(unitId));
        // Only a valid unit is offered to ReadLength; otherwise plain numbers go to
        // ReadLengthMember, while m_unit keeps whatever the lookup gave.
        if (QelModelUnit::IsValid(&m_unit)) namedUnit = &m_unit;
    }
    // The lengths must be read after the unit is resolved, because ReadLength depends on
    // namedUnit. They are assigned directly and never through the setters, so they leave the shape
    // unchanged.
    ReadLength(value, L"diameter", namedUnit, m_diameter);
    ReadLength(value, L"pipe_width", namedUnit, m_width);
    ReadLength(value, L"pipe_height", namedUnit, m_height);
    if (unitId < 1) {
        // Only the cache form writes an id below 1: the size had no valid
        // unit when it was written.
        const auto written = value.FindMember(L"unit_id");
        // For example, a cache object with "unit_id": -1 keeps an empty unit, but the same object
        // read through FromJson, or an object without any "unit_id", gets the default length unit.
        const bool noUnit = cacheForm && written != value.MemberEnd() && written->value.IsInt();
        m_unit = noUnit ? QelModelUnitLength() : DefaultLengthUnit();
    }

    QelString shape;
    const QelError result = QelValueJson::GetValueString(value, L"cross_section_shape", shape);
    // A failed shape read keeps the shape held before, and that code is the one ReadJson returns.
    if (!result.IsError()) m_crossSectionShape = QelPipingCrossSectionShape::Parse(shape);
    // Every read makes the size HOLLOW, whatever section type it held before.
    m_sectionType = QelPipingSectionType::HOLLOW;
    return result;
}

void QelPipingSize::WriteTexts(QelJsonValue& value, QelJsonAllocator& allocator, const bool& asIs) const {
    if (!value.IsObject()) value.SetObject();
    if (m_id >= 0) value.AddMember(L"id", m_id, allocator);
    if (!m_name.empty()) value.AddMember(L"name", QelValueJson::MakeString(m_name, allocator), allocator);
    // asIs is the cache form, which keeps the texts as they are; the service form fills empty
    // texts from the name.
    if (asIs) {
        if (!m_code.empty()) value.AddMember(L"code", QelValueJson::MakeString(m_code, allocator), allocator);
        if (!m_description.empty()) {
            value.AddMember(L"description", QelValueJson::MakeString(m_description, allocator), allocator);
        }
    } else {
        // For example, the name 2" with an empty code and description writes the code 2 and the
        // description 2".
        const QelString& code = m_code.empty() ? m_name : m_code;
        if (!code.empty()) {
            value.AddMember(L"code", QelValueJson::MakeString(code.ReplaceAll(L"\"", L""), allocator), allocator);
        }
        const QelString& description = m_description.empty() ? m_name : m_description;
        // The description member is always written, as an empty text when the name is empty too.
        value.AddMember(L"description", QelValueJson::MakeString(description, allocator), allocator);
    }
    if (m_crossSectionShape.IsDefined()) {
        value.AddMember(L"cross_section_shape",
                        QelValueJson::MakeString(m_crossSectionShape.ToString().MakeLower(), allocator), allocator);
    }
}

QelError QelPipingSize::ToJson(QelJsonValue& value, QelJsonAllocator& allocator) const {
    WriteTexts(value, allocator, false);
    // Every length is written in one unit: the one the cross section's first
    // quantity is held in.
    QelModelUnit unit;
    // A size of neither shape leaves unit default-constructed and writes no lengths and no
    // unit_id.
    if (IsCircular()) {
        unit = m_diameter.GetFirstUnit();
    } else if (IsRectangular()) {
        unit = m_height.GetFirstUnit();
    }
    int unitId = unit.GetId();
    // The fallback changes only the id that is written, while the numbers are still taken through
    // unit. An id of 0 stays 0 and is left out below.
    if (unitId < 0) unitId = DefaultLengthUnit().GetId();

    if (IsCircular()) {
        value.AddMember(L"diameter", m_diameter.GetValue(unit), allocator);
        if (unitId > 0) value.AddMember(L"unit_id", unitId, allocator);
    } else if (IsRectangular()) {
        value.AddMember(L"pipe_height", m_height.GetValue(unit), allocator);
        // The width is taken in the height's first unit, so both lengths share the one unit_id.
        value.AddMember(L"pipe_width", m_width.GetValue(unit), allocator);
        if (unitId > 0) value.AddMember(L"unit_id", unitId, allocator);
    }
    return QelError(0);
}

QelError QelPipingSize::ToCacheJson(QelJsonValue& value, QelJsonAllocator& allocator) const {
    WriteTexts(value, allocator, true);
    // The entries refer to the members, so no quantity is copied; the array lives only for this
    // call.
    const struct {
        const wchar_t* name;
        const QelModelUnitValue& length;
    } lengths[] = {{L"diameter", m_diameter}, {L"pipe_height", m_height}, {L"pipe_width", m_width}};
    for (const auto& length : lengths) {
        // A length without values is skipped, so a size built circular writes no height or width.
        if (!length.length.HasValues()) continue;
        QelJsonValue entries;
        length.length.ToJson(entries, allocator);
        value.AddMember(QelValueJson::MakeString(length.name, allocator), entries, allocator);
    }
    // unit_id is written even for a unit that is not valid, so that the cache-form reader can keep
    // such a size without a unit instead of handing it the default unit.
    value.AddMember(L"unit_id", m_unit.GetId(), allocator);
    return QelError(0);
}

QelError QelPipingSize::Create() {
    // A size of neither shape needs only a name to pass these checks.
    if (m_name.empty()) return QelError(9, L"Size is not valid");
    if (IsCircular() && !m_diameter.IsValid()) return QelError(9, L"Diameter is not valid");
    if (IsRectangular()) {
        if (!m_height.IsValid()) return QelError(9, L"Height is not valid");
        if (!m_width.IsValid()) return QelError(9, L"Width is not valid");
    }

    // A copy is posted so that the request list owns its own record while this size is overwritten
    // from the answer.
    const QelAppServerHttpMessage message = MakePostRequest(SharedList{std::make_shared<QelPipingSize>(*this)});
    QelJsonDocument document;
    const QelError parsed = QelCatalogRequests::ParseChangeAnswer(message.GetResponse(), document);
    if (parsed.IsError()) return parsed;
    // A single size comes back under "size_id"; an empty list is reported
    // with the answer.
    const QelError read = QelCatalogRequests::ReadCreatedRecord(document, PluralKey(), IdKey(), *this);
    // Only code 5 is rebuilt to carry the redacted answer; every other code, including success,
    // passes through unchanged.
    return read.GetCode() == 5 ? QelError(5, message.Redact(message.GetResponse())) : read;
}

}  // namespace quelmarin
