#pragma once

#include <memory>
#include <vector>

#include "common/files/QelJson.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"
#include "common/foundation/QelValue.h"
#include "common/records/QelCatalogRecord.h"
#include "common/records/QelPipingEndType.h"
#include "common/records/QelPipingSchedule.h"
#include "common/server/QelAppServerHttpMessage.h"
#include "common/server/QelAppServerResource.h"

namespace quelmarin {

// One row of the host's piping end-compatibility table: an end of the first
// end type and schedule may be joined to an end of the second. The four
// references are records of the end-type and schedule caches, so they are
// compared by identity; the record has no key text of its own.
//
// The web service answers a create with {"end_type_compatibilities":
// {"new": [...]}}, and deletes record 0 like any other.
class QelPipingEndTypeCompatibility : public QelCatalogRecord<QelPipingEndTypeCompatibility> {
public:
    using EndTypePtr = std::shared_ptr<QelPipingEndType>;
    using SchedulePtr = std::shared_ptr<QelPipingSchedule>;

    // Record 0 is deleted like any other; a negative id is a bad input.
    static constexpr bool kDeletesAnyId = true;
    static constexpr int kDeleteWithoutIdCode = 3;

    QelPipingEndTypeCompatibility() = default;
    // Note the order: both end types first, then both schedules.
    QelPipingEndTypeCompatibility(const EndTypePtr& firstEndType, const EndTypePtr& secondEndType,
                                  const SchedulePtr& firstSchedule, const SchedulePtr& secondSchedule);
    // The defaults, then FromJson (its code dropped).
    explicit QelPipingEndTypeCompatibility(const QelJsonValue& value);
    QelPipingEndTypeCompatibility(const QelPipingEndTypeCompatibility&) = default;
    QelPipingEndTypeCompatibility& operator=(const QelPipingEndTypeCompatibility&) = default;
    ~QelPipingEndTypeCompatibility() = default;

    static const QelAppServerResource& Resource() { return QelAppServerResource::EndTypeCompatibility; }

    // Both ids 1 or above: the ids alone; otherwise the same four records
    // (two missing references count as the same).
    bool operator==(const QelPipingEndTypeCompatibility& other) const;
    bool operator!=(const QelPipingEndTypeCompatibility& other) const { return !(*this == other); }
    // Compatibilities have no order.
    bool operator<(const QelPipingEndTypeCompatibility& other) const = delete;
    // Both end types valid; the schedules are not looked at.
    bool IsValidRecord() const;

    const EndTypePtr& GetFirstEndType() const { return m_firstEndType; }
    const SchedulePtr& GetFirstSchedule() const { return m_firstSchedule; }
    const EndTypePtr& GetSecondEndType() const { return m_secondEndType; }
    const SchedulePtr& GetSecondSchedule() const { return m_secondSchedule; }
    void SetFirstEndType(const EndTypePtr& endType) { m_firstEndType = endType; }
    void SetFirstSchedule(const SchedulePtr& schedule) { m_firstSchedule = schedule; }
    void SetSecondEndType(const EndTypePtr& endType) { m_secondEndType = endType; }
    void SetSecondSchedule(const SchedulePtr& schedule) { m_secondSchedule = schedule; }

    // The cells END_TYPE1, SCH_RATE1, END_TYPE2, SCH_RATE2: the code or value
    // of each valid reference as a STRING value, NONE otherwise.
    std::vector<QelValue> ToTableRow() const;

    // "id", then each reference from "<first|second>_<end_type|schedule>_id"
    // or a nested object of that name without "_id", resolved through the
    // end-type and schedule caches (which this creates on first use); never
    // null afterwards. A second reference with the id of the first shares the
    // first's record. 3 for anything but an object, else 0.
    QelError FromJson(const QelJsonValue& value);
    // "id" when 0 or above; each reference id when above 0. Always 0.
    QelError ToJson(QelJsonValue& value, QelJsonAllocator& allocator) const;

    // ----- REST (the rest is the pattern's; DELETE takes any id, Delete
    // refuses only negative ones with 3) -----
    // Reads the first record of the answer's "new" list: 1 with the answer
    // text for an answer that is no object or an error answer, 5 with the
    // answer text for an empty "new" list, else 0.
    QelError Create();
    // One POST; each record takes the first equal record of the answer's
    // "new" list. 3 for an empty list, 1 with the answer text for an answer
    // that is no object, or for an error answer after each record was sent
    // on its own; else 0.
    static QelError CreateList(const SharedList& records);

private:
    EndTypePtr m_firstEndType;
    SchedulePtr m_firstSchedule;
    EndTypePtr m_secondEndType;
    SchedulePtr m_secondSchedule;
};

}  // namespace quelmarin
