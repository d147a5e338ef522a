#pragma once

#include <cstdint>
#include <memory>

#include "common/files/QelJson.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"
#include "common/foundation/QelValue.h"
#include "common/records/QelPipingSchedule.h"
#include "common/records/QelPipingSize.h"
#include "common/server/QelAppServerHttpMessage.h"
#include "common/server/QelAppServerResource.h"

namespace quelmarin {

// One member of a bolt-nut family: for one pipe size and schedule, how many
// bolt sets are needed and which catalogue item supplies them. Size and
// schedule are records of the size and schedule caches; two instances name
// the same size when they hold the same record or records equal by the
// size's own rule (server ids, else names), so an instance still matches
// after the caches fetched their records anew. An instance is saved inside
// its family, or on its own once the family has a server id.
class QelPipingBoltNutInstance {
public:
    using SizePtr = std::shared_ptr<QelPipingSize>;
    using SchedulePtr = std::shared_ptr<QelPipingSchedule>;

    QelPipingBoltNutInstance() = default;
    QelPipingBoltNutInstance(const SizePtr& size, const SchedulePtr& schedule, const std::uint64_t& quantity,
                             const QelString& mccsCode, const QelString& bulkItemName, const QelString& boltType,
                             const QelString& materialDescription, const QelString& mcatFile);
    // The defaults, then FromTable (its code dropped).
    QelPipingBoltNutInstance(const QelRowMap& row, QelString& boltNutCode);
    // The defaults, then FromJson (its code dropped).
    explicit QelPipingBoltNutInstance(const QelJsonValue& value);
    QelPipingBoltNutInstance(const QelPipingBoltNutInstance&) = default;
    QelPipingBoltNutInstance& operator=(const QelPipingBoltNutInstance&) = default;
    ~QelPipingBoltNutInstance() = default;

    static const QelAppServerResource& Resource() { return QelAppServerResource::BoltNutInstance; }
    static const QelString& SingularKey() { return Resource().SingularKey(); }
    static const QelString& PluralKey() { return Resource().PluralKey(); }

    // Equal unless the bulk item names differ, or both sizes (both schedules)
    // are valid and are different records: not the same object and not equal
    // by the record's own equality. Ids, quantities and the other texts are
    // not compared.
    bool operator==(const QelPipingBoltNutInstance& other) const;
    bool operator!=(const QelPipingBoltNutInstance& other) const { return !(*this == other); }
    // By id when both are saved and differ; then by size and by schedule when
    // they are different records (in the records' own order); then bolt
    // type, quantity and bulk item name.
    bool operator<(const QelPipingBoltNutInstance& other) const;
    // Saved, or for a valid size.
    bool IsValid() const;

    std::uint64_t GetQuantity() const { return m_quantity; }
    SizePtr GetSize() const { return m_size; }
    SchedulePtr GetSchedule() const { return m_schedule; }
    QelString GetMccsCode() const { return m_mccsCode; }
    QelString GetBoltType() const { return m_boltType; }
    QelString GetMaterialDescription() const { return m_materialDescription; }
    QelString GetBulkItemName() const { return m_bulkItemName; }
    QelString GetMcatFile() const { return m_mcatFile; }
    int GetId() const { return m_id; }
    // The id; -1 for null.
    static int GetId(const QelPipingBoltNutInstance* instance) { return instance != nullptr ? instance->m_id : -1; }
    int GetFamilyId() const { return m_familyId; }
    void SetId(const int& id) { m_id = id; }
    void SetFamilyId(const int& familyId) { m_familyId = familyId; }

    // Takes bolt type, material description and bulk item name. Always 0.
    QelError CopyDescriptionFrom(const QelPipingBoltNutInstance& other);

    // One row of the host's bolt-nut table (column name to cell, names in any
    // letter case; empty cells skipped). SIZE and SCH_RATE are found in, or
    // added to, the size and schedule caches; BOLT_NUT_CODE goes to
    // boltNutCode only. 3 for a row without cells, else 0.
    QelError FromTable(const QelRowMap& row, QelString& boltNutCode);

    // "id", the size and schedule (ids or nested objects, resolved through
    // the caches; an object that names neither keeps the instance's own, and
    // an instance without one gets a default record, so neither is null
    // afterwards), "quantity" when above 0, the texts, the family id when
    // above 0. 3 for anything but an object, else 0.
    QelError FromJson(const QelJsonValue& value);
    // "id" when above 0, "size_id" and "schedule_id" when set, "quantity"
    // always, the texts when not empty. The mcat file and the family id
    // never travel. Always 0.
    QelError ToJson(QelJsonValue& value, QelJsonAllocator& allocator) const;
    // An object naming a size, a schedule, a quantity, an item code and a
    // bulk item name (presence only).
    static bool IsCompleteJson(const QelJsonValue& value);

    // ----- REST -----
    // POST bolt_nut_families/<family id> with {"bolt_nut_instances":
    // [instance]}; an unsent empty message without a family id.
    QelAppServerHttpMessage MakePostRequest() const;
    // Adds the instance to its family: 1 with the answer text for an error
    // answer or an answer that is no object (also when nothing was sent), 5
    // for an empty answer list, else 0 with the answer read in.
    QelError Create();
    // DELETE bolt_nut_instances/<id> when id > 0; an unsent empty message
    // otherwise.
    static QelAppServerHttpMessage MakeDeleteRequest(const int& id);
    // 9 without an id (nothing sent); 1 with the answer text for an answer
    // that is no object or an error answer; on 0 the id becomes -1.
    QelError Delete();

private:
    std::uint64_t m_quantity = 0;
    SizePtr m_size;
    SchedulePtr m_schedule;
    QelString m_mccsCode;
    QelString m_boltType;
    QelString m_materialDescription;
    QelString m_bulkItemName;
    QelString m_mcatFile;
    int m_id = -1;
    int m_familyId = -1;
};

}  // namespace quelmarin
