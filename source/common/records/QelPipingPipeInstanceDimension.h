#pragma once

#include <memory>

#include "common/files/QelJson.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"
#include "common/records/QelCatalogRecord.h"
#include "common/records/QelDeleteCounts.h"
#include "common/records/QelModelUnit.h"
#include "common/records/QelModelUnitValue.h"
#include "common/records/QelPipingSchedule.h"
#include "common/records/QelPipingSize.h"
#include "common/server/QelAppServerHttpMessage.h"
#include "common/server/QelAppServerResource.h"

namespace quelmarin {

// The wall thickness of the pipes of one size and schedule. Size and schedule
// are records of the size and schedule caches, compared by identity; the
// record has no key text of its own.
//
// The thickness travels as a plain number in the unit named by "unit_id",
// but is read only from an array of unit entries.
class QelPipingPipeInstanceDimension : public QelCatalogRecord<QelPipingPipeInstanceDimension> {
public:
    using SizePtr = std::shared_ptr<QelPipingSize>;
    using SchedulePtr = std::shared_ptr<QelPipingSchedule>;
    using UnitPtr = std::shared_ptr<QelModelUnit>;

    // Record 0 is deleted like any other; a negative id is a bad input.
    static constexpr bool kDeletesAnyId = true;
    static constexpr int kDeleteWithoutIdCode = 3;

    QelPipingPipeInstanceDimension();
    QelPipingPipeInstanceDimension(const SizePtr& size, const SchedulePtr& schedule,
                                   const QelModelUnitValue& thickness);
    // The delete counts of the object, the defaults, then FromJson (its code
    // dropped).
    explicit QelPipingPipeInstanceDimension(const QelJsonValue& value);
    QelPipingPipeInstanceDimension(const QelPipingPipeInstanceDimension&) = default;
    QelPipingPipeInstanceDimension& operator=(const QelPipingPipeInstanceDimension&) = default;
    ~QelPipingPipeInstanceDimension() = default;

    static const QelAppServerResource& Resource() { return QelAppServerResource::PipeInstanceDimension; }

    // Both ids 1 or above: the ids alone; otherwise the same size and
    // schedule records (two missing ones count as the same).
    bool operator==(const QelPipingPipeInstanceDimension& other) const;
    bool operator!=(const QelPipingPipeInstanceDimension& other) const { return !(*this == other); }
    // By id when both are saved and differ; otherwise by size record, then
    // schedule record (a fixed order of the cached records).
    bool operator<(const QelPipingPipeInstanceDimension& other) const;
    // A valid size and a valid schedule.
    bool IsValidRecord() const;

    using QelCatalogReadRecord<QelPipingPipeInstanceDimension>::GetId;
    int GetId() const { return m_id; }

    // The held record, or a new default one (not kept); never null.
    SizePtr GetSize() const;
    SchedulePtr GetSchedule() const;
    void SetSize(const SizePtr& size) { m_size = size; }
    void SetSchedule(const SchedulePtr& schedule) { m_schedule = schedule; }
    // The unit that the record's JSON named; null until read.
    UnitPtr GetUnit() const { return m_unit; }
    const QelDeleteCounts& GetDeleteCounts() const { return m_deleteCounts; }

    const QelModelUnitValue& GetThickness() const { return m_thickness; }
    double GetThicknessIn(const QelModelUnit& unit) const { return m_thickness.GetValue(unit); }
    void SetThickness(const QelModelUnitValue& thickness) { m_thickness = thickness; }
    void SetThickness(const double& value, const QelModelUnit& unit) { m_thickness = QelModelUnitValue(unit, value); }

    // The area of the wall's cross-section, every length in the unit: an
    // annulus for a circular size, a hollow rectangle for a rectangular one,
    // 0 for any other shape and without a size.
    double GetWallArea(const QelModelUnit& unit) const;

    // "id", the size and schedule (ids or nested objects, resolved through
    // the caches), the thickness from an array of unit entries, and the unit
    // ("unit_id" or a nested "unit"; else the default system's length unit).
    // Size, schedule and unit are never null afterwards. 3 for anything but
    // an object, else 0.
    QelError FromJson(const QelJsonValue& value);
    // "id", "size_id" and "schedule_id" when 0 or above, "unit_id" always (the
    // thickness's first unit, else the default system's length unit), and
    // "thickness" in that unit when above 0. Always 0.
    QelError ToJson(QelJsonValue& value, QelJsonAllocator& allocator) const;

private:
    QelDeleteCounts m_deleteCounts;
    SizePtr m_size;
    SchedulePtr m_schedule;
    QelModelUnitValue m_thickness;
    UnitPtr m_unit;
};

}  // namespace quelmarin
