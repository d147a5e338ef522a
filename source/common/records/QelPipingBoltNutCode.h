#pragma once

#include <memory>
#include <vector>

#include "common/caches/QelAppServerCache.h"
#include "common/files/QelJson.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"
#include "common/records/QelCatalogRecord.h"
#include "common/records/QelModelUnitSystem.h"
#include "common/records/QelPipingBoltNutInstance.h"
#include "common/server/QelAppServerHttpMessage.h"
#include "common/server/QelAppServerResource.h"

namespace quelmarin {

// The instances of a bolt-nut family, with the JSON member that holds them
// and the unit system that the family's object names (or the organization's
// default system).
class QelPipingBoltNutInstanceList {
public:
    using Instances = std::vector<QelPipingBoltNutInstance>;
    using UnitSystemPtr = std::shared_ptr<QelModelUnitSystem>;

    explicit QelPipingBoltNutInstanceList(const QelString& key);
    // As above, then ReadJson (its code dropped).
    QelPipingBoltNutInstanceList(const QelJsonValue& value, const QelString& key);
    QelPipingBoltNutInstanceList(const QelPipingBoltNutInstanceList&) = default;
    QelPipingBoltNutInstanceList& operator=(const QelPipingBoltNutInstanceList&) = default;
    ~QelPipingBoltNutInstanceList() = default;

    const Instances& GetInstances() const { return m_instances; }
    Instances& GetInstances() { return m_instances; }
    void AddInstance(const QelPipingBoltNutInstance& instance) { m_instances.push_back(instance); }
    bool HasInstances() const { return !m_instances.empty(); }
    const QelString& GetKey() const { return m_key; }
    UnitSystemPtr GetUnitSystem() const { return m_unitSystem; }

    // The unit system ("unit_system_id" or a nested "unit_system", else the
    // default system), then the member named by the key: a non-empty array
    // replaces the instances, an object holds diff results (ApplyDiffResults,
    // whose code is the result). 3 for anything but an object, 9 without a
    // key, else 0.
    QelError ReadJson(const QelJsonValue& value);
    // Applies the "updated", "destroyed" and "created" instances under the
    // member named by key (updates read into the instance of their id,
    // destroyed ids removed, created ones appended); 3 when that member is no
    // object, 13 when it lists nothing.
    QelError ApplyDiffResults(const QelJsonValue& value, const QelString& key);

protected:
    Instances m_instances;
    QelString m_key;
    UnitSystemPtr m_unitSystem;
};

// A bolt-nut family of the piping catalogue ("bolt_nut_family" on the web
// service) with its instances. Its code is the key text. Unlike the other
// records, two families are equal when their ids are equal whatever they are
// (two new families are equal), or when their codes are.
//
// Families travel with their instances: every GET asks for full detail, a
// create posts the family and then sends the instances once more by PATCH,
// and the request form writes them under "bolt_nut_instances_attributes".
class QelPipingBoltNutCode : public QelPipingBoltNutInstanceList, public QelCatalogReadRecord<QelPipingBoltNutCode> {
public:
    using List = std::vector<QelPipingBoltNutCode>;

    QelPipingBoltNutCode();
    // Name and code both take the first text.
    QelPipingBoltNutCode(const QelString& code, const QelString& description);
    // The instance list and unit system from the object, then FromJson.
    explicit QelPipingBoltNutCode(const QelJsonValue& value);
    QelPipingBoltNutCode(const QelPipingBoltNutCode&) = default;
    QelPipingBoltNutCode& operator=(const QelPipingBoltNutCode&) = default;
    ~QelPipingBoltNutCode() = default;

    static const QelAppServerResource& Resource() { return QelAppServerResource::BoltNutFamily; }
    QelString KeyText() const { return m_boltNutCode; }
    // The member under which the family's instances are read.
    static const QelString& InstancesKey() { return QelPipingBoltNutInstance::PluralKey(); }
    // The member under which they are written.
    static const QelString& InstanceAttributesKey();

    // Equal ids (whatever their value), or equal codes.
    bool operator==(const QelPipingBoltNutCode& other) const;
    bool operator!=(const QelPipingBoltNutCode& other) const { return !(*this == other); }
    // By id when both are saved and differ; otherwise by code, and never less
    // when either code is empty.
    bool operator<(const QelPipingBoltNutCode& other) const;
    // Saved, or with a code.
    bool IsValidRecord() const { return m_id > 0 || !m_boltNutCode.empty(); }

    static QelString GetName(const QelPipingBoltNutCode* record);
    static QelString GetCode(const QelPipingBoltNutCode* record);
    static QelString GetDescription(const QelPipingBoltNutCode* record);
    const QelString& Name() const { return m_name; }
    const QelString& Code() const { return m_boltNutCode; }
    const QelString& Description() const { return m_description; }
    void SetName(const QelString& name) { m_name = name; }
    void SetCode(const QelString& code) { m_boltNutCode = code; }
    void SetDescription(const QelString& description) { m_description = description; }

    // "id", "name", "bolt_nut_code", "description", each kept when missing or
    // mistyped, then the instances: a non-empty "bolt_nut_instances" array
    // replaces them, an object of diff results adds the created ones; without
    // that member a non-empty "bolt_nut_instances_attributes" array (the form
    // the family is written in, as in the cache file) replaces them. The unit
    // system is not read. 3 for anything but an object, else 0.
    QelError FromJson(const QelJsonValue& value);
    // "id" when above 0, the texts when not empty and, with withInstances and
    // at least one instance, "bolt_nut_instances_attributes". Always 0.
    QelError ToJson(QelJsonValue& value, QelJsonAllocator& allocator, const bool& withInstances) const;

    // ----- REST -----
    // GET bolt_nut_families (with "/" and the id when above 0), with
    // "?with_full_detail=true" when asked; sent.
    static QelAppServerHttpMessage MakeGetRequest(const int& id, const bool& fullDetail);
    // In full detail; a default family on any failure.
    static QelPipingBoltNutCode Fetch(const int& id);
    // In full detail; empty on any failure.
    static List FetchList();
    // POST bolt_nut_families with {"bolt_nut_families": [family with its
    // instances]}; sent.
    QelAppServerHttpMessage MakePostRequest() const;
    // PATCH bolt_nut_families/<id> with the family and those of its
    // instances that name a size, a schedule, a quantity, an item code and a
    // bulk item name. An unsent empty message for a family without
    // instances.
    QelAppServerHttpMessage MakePatchRequest() const;
    // DELETE bolt_nut_families/<id> when id > 0; an unsent empty message
    // otherwise.
    static QelAppServerHttpMessage MakeDeleteRequest(const int& id);

    // Posts the family and reads the answer into it: 5 with the answer text
    // for an error answer, 1 with it for an answer that is no object, 5 for
    // an empty answer list, 3 when the family has no id afterwards; a family
    // with instances then gives the result of Update, else 0.
    QelError Create();
    // Sends the instances by PATCH: 9 without an id (nothing sent), 5 for an
    // empty answer, 1 with the answer text for an error answer (after each
    // instance was posted on its own); else the answer's diff results and
    // family are read in, 0.
    QelError Update();
    // 9 without an id (nothing sent); 1 with the answer text for an answer
    // that is no object or an error answer; on 0 the id becomes -1.
    QelError Delete();

private:
    // FromJson; with listRead the "bolt_nut_instances" member was taken by
    // the instance list already (the JSON constructor), so its diff results
    // are not added twice.
    QelError ReadFields(const QelJsonValue& value, const bool& listRead);

    QelString m_name;
    QelString m_boltNutCode;
    QelString m_description;
};

// Families travel with their instances in the record-list JSON (request
// bodies and cache files).
template <>
struct QelRecordJsonWriter<QelPipingBoltNutCode> {
    static QelError Write(const QelPipingBoltNutCode& record, QelJsonValue& value, QelJsonAllocator& allocator) {
        return record.ToJson(value, allocator, true);
    }
};

}  // namespace quelmarin
