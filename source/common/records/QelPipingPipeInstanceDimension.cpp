/*
 * Holds a pipe instance dimension: a size and a schedule shared with the global caches, plus a
 * wall thickness as a length unit value. Records are equal by id when both have one, and otherwise
 * by the identity of their size and schedule pointers. Ordering falls back to pointer order in the
 * same way. FromJson resolves the size, schedule and unit ids through the global caches, so its
 * result depends on what those caches hold at that moment. ToJson writes the ids, and the
 * thickness in its first unit.
 */
#include "common/records/QelPipingPipeInstanceDimension.h"

#include <functional>
#include <string>

#include "common/caches/QelModelUnitGlobal.h"
#include "common/caches/QelModelUnitSystemGlobal.h"
#include "common/caches/QelPipingScheduleGlobal.h"
#include "common/caches/QelPipingSizeGlobal.h"
#include "common/files/QelValueJson.h"
#include "common/foundation/QelMath.h"
#include "common/records/QelModelUnitTyped.h"

namespace quelmarin {

namespace {

// The length unit of the organization's default unit system; a default unit
// when there is none.
QelModelUnitLength DefaultLengthUnit() {
    const std::shared_ptr<QelModelUnitSystem> system = QelModelUnitSystemGlobal::Instance()->GetDefaultSystem();
    return QelModelUnitSystem::GetLengthUnit(system.get());
}

template <class R>
bool LessByIdentity(const std::shared_ptr<R>& a, const std::shared_ptr<R>& b) {
    // std::less gives a total order over any pointers, which plain < does not promise for
    // unrelated objects. The order is by address, so it holds only within one run.
    return std::less<const R*>()(a.get(), b.get());
}

}  // namespace

QelPipingPipeInstanceDimension::QelPipingPipeInstanceDimension() : m_thickness(QelModelUnitType::LENGTH) {}

QelPipingPipeInstanceDimension::QelPipingPipeInstanceDimension(const SizePtr& size, const SchedulePtr& schedule,
                                                               const QelModelUnitValue& thickness)
    : m_size(size), m_schedule(schedule), m_thickness(thickness) {}

QelPipingPipeInstanceDimension::QelPipingPipeInstanceDimension(const QelJsonValue& value)
    : m_deleteCounts(value), m_thickness(QelModelUnitType::LENGTH) {
    FromJson(value);
}

bool QelPipingPipeInstanceDimension::operator==(const QelPipingPipeInstanceDimension& other) const {
    // When both ids are 1 or more they decide. Otherwise size and schedule are compared as
    // pointers, so two identical sizes held as separate objects are unequal.
    if (m_id >= 1 && other.m_id >= 1) return m_id == other.m_id;
    return m_size == other.m_size && m_schedule == other.m_schedule;
}

bool QelPipingPipeInstanceDimension::operator<(const QelPipingPipeInstanceDimension& other) const {
    // Equal positive ids, or ids that are missing, fall through to the addresses of size and then
    // schedule.
    if (m_id > 0 && other.m_id > 0 && m_id != other.m_id) return m_id < other.m_id;
    if (m_size != other.m_size) return LessByIdentity(m_size, other.m_size);
    if (m_schedule != other.m_schedule) return LessByIdentity(m_schedule, other.m_schedule);
    return false;
}

bool QelPipingPipeInstanceDimension::IsValidRecord() const {
    return QelPipingSize::IsValid(m_size) && QelPipingSchedule::IsValid(m_schedule);
}

QelPipingPipeInstanceDimension::SizePtr QelPipingPipeInstanceDimension::GetSize() const {
    // A missing size gives a fresh default size on each call instead of null. Changes made to that
    // object are not kept by this record.
    return m_size ? m_size : std::make_shared<QelPipingSize>();
}

QelPipingPipeInstanceDimension::SchedulePtr QelPipingPipeInstanceDimension::GetSchedule() const {
    return m_schedule ? m_schedule : std::make_shared<QelPipingSchedule>();
}

double QelPipingPipeInstanceDimension::GetWallArea(const QelModelUnit& unit) const {
    const QelPipingCrossSectionShape shape = QelPipingSize::GetCrossSectionShape(m_size.get());
    // The wall and the size dimensions are all read in the requested unit, so the area comes out
    // in that unit squared.
    const double wall = m_thickness.GetValue(unit);
    if (shape.IsCircular()) {
        const double outer = QelPipingSize::GetDiameterIn(m_size.get(), unit);
        // For a circular size the area is the ring between the outer diameter and the inner size
        // derived from it and the wall.
        return QelMath::AnnulusArea(outer, QelMath::InnerSize(outer, wall));
    }
    if (shape.IsRectangular()) {
        return QelMath::HollowRectangleArea(QelPipingSize::GetHeightIn(m_size.get(), unit),
                                            QelPipingSize::GetWidthIn(m_size.get(), unit), wall);
    }
    // A size whose shape is undefined, including a missing size, gives an area of 0.
    return 0.0;
}

QelError QelPipingPipeInstanceDimension::FromJson(const QelJsonValue& value) {
    if (!value.IsObject()) return QelError(3);
    QelValueJson::GetValueInt(value, L"id", m_id);
    // The size and schedule pointers are replaced on every read, whatever FindById returns. The
    // previous ones are not kept as a fallback.
    m_size = QelPipingSizeGlobal::Instance()->FindById(QelPipingSize::ReadIdFromJson(value));
    m_schedule = QelPipingScheduleGlobal::Instance()->FindById(QelPipingSchedule::ReadIdFromJson(value));

    const auto thickness = value.FindMember(L"thickness");
    // Thickness is read only from an array. Any other form keeps the current value.
    if (thickness != value.MemberEnd() && thickness->value.IsArray()) {
        m_thickness = QelModelUnitValue(QelModelUnitType::LENGTH, thickness->value);
    }

    const int unitId = QelModelUnit::ReadIdFromJson(value);
    // A unit id of 0 or below falls back to a new copy of the default system's length unit,
    // instead of looking it up in the cache.
    if (unitId <= 0) {
        m_unit = std::make_shared<QelModelUnit>(DefaultLengthUnit());
    } else {
        m_unit = QelModelUnitGlobal::Instance()->FindById(unitId);
    }
    return QelError(0);
}

QelError QelPipingPipeInstanceDimension::ToJson(QelJsonValue& value, QelJsonAllocator& allocator) const {
    if (!value.IsObject()) value.SetObject();
    if (m_id >= 0) value.AddMember(L"id", m_id, allocator);
    const int sizeId = QelPipingSize::GetId(m_size.get());
    if (sizeId >= 0) {
        QelJsonValue key = QelValueJson::MakeString(QelPipingSize::IdKey(), allocator);
        value.AddMember(key, sizeId, allocator);
    }
    const int scheduleId = QelPipingSchedule::GetId(m_schedule.get());
    if (scheduleId >= 0) {
        QelJsonValue key = QelValueJson::MakeString(QelPipingSchedule::IdKey(), allocator);
        value.AddMember(key, scheduleId, allocator);
    }

    // The thickness's first unit decides both the unit id written and the number, so the pair
    // describes the same length when read back.
    const QelModelUnitLength unit(m_thickness.GetFirstUnit());
    int unitId = unit.GetId();
    // A thickness without a unit id still writes one, that of the default length unit, matching
    // the fallback in FromJson.
    if (unitId <= 0) unitId = DefaultLengthUnit().GetId();
    QelJsonValue unitKey = QelValueJson::MakeString(QelModelUnit::IdKey(), allocator);
    value.AddMember(unitKey, unitId, allocator);

    const double thickness = m_thickness.GetValue(unit);
    // A thickness of 0 or below is left out, so reading the output back keeps the thickness
    // already held.
    if (thickness > 0.0) value.AddMember(L"thickness", thickness, allocator);
    return QelError(0);
}

}  // namespace quelmarin
