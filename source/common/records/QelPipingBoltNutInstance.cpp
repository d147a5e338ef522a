/*
 * Describes one bolt-nut instance of a family: a size and a schedule shared from the global
 * caches, a quantity and several texts, read from a table row or from JSON, or given to the
 * constructor. Equality and ordering compare the referenced size and schedule through
 * DifferentRecords, so two pointers to equal records count as the same. FromJson keeps the size
 * and schedule already held unless the object names them, and ToJson writes them back by id.
 * IsCompleteJson decides which written instances a family's PATCH may carry. An instance is posted
 * under its family's path, so its family id must be set before Create.
 */
#include "common/records/QelPipingBoltNutInstance.h"

#include <string>

#include "common/caches/QelAppServerCache.h"
#include "common/caches/QelPipingScheduleGlobal.h"
#include "common/caches/QelPipingSizeGlobal.h"
#include "common/files/QelValueJson.h"
#include "common/records/QelCatalogRecord.h"
#include "common/records/QelPipingBoltNutCode.h"

namespace quelmarin {

namespace {

// This member name is upper case, unlike the others, and is shared by reading and writing.
const QelString kMaterialDescriptionKey = L"MATL_DESCRIPTION";

// Whether two references name different records: both valid, and neither the
// same object nor equal by the record's own rule (server ids when both are
// saved, else key texts). A record fetched again, as after a cache reset, is
// the one it replaces.
template <class R>
bool DifferentRecords(const std::shared_ptr<R>& a, const std::shared_ptr<R>& b) {
    // Identical pointers and invalid references never count as different, so an instance without a
    // size never differs by size from one with a size.
    if (!R::IsValid(a) || !R::IsValid(b) || a == b) return false;
    return *a != *b;
}

// Whether an object refers to a record of type R: by its id member or by a
// nested object.
template <class R>
bool NamesReference(const QelJsonValue& value) {
    // Either the id member or a nested object counts; both FromJson and IsCompleteJson rely on
    // this test.
    return QelValueJson::HasMember(value, R::IdKey()) || QelValueJson::HasMember(value, R::SingularKey());
}

void AddText(QelJsonValue& value, QelJsonAllocator& allocator, const wchar_t* name, const QelString& text) {
    // Empty texts are left out, so reading the object back leaves the reader's own field
    // unchanged.
    if (text.empty()) return;
    QelJsonValue key = QelValueJson::MakeString(name, allocator);
    value.AddMember(key, QelValueJson::MakeString(text, allocator), allocator);
}

}  // namespace

// The server id and the family id keep their defaults; a family id must be set before Create can
// post the instance.
QelPipingBoltNutInstance::QelPipingBoltNutInstance(const SizePtr& size, const SchedulePtr& schedule,
                                                   const std::uint64_t& quantity, const QelString& mccsCode,
                                                   const QelString& bulkItemName, const QelString& boltType,
                                                   const QelString& materialDescription,
                                                   const QelString& mcatFile)
    : m_quantity(quantity),
      m_size(size),
      m_schedule(schedule),
      m_mccsCode(mccsCode),
      m_boltType(boltType),
      m_materialDescription(materialDescription),
      m_bulkItemName(bulkItemName),
      m_mcatFile(mcatFile) {}

// boltNutCode is an output: the row's family code is written into it for the caller, since the
// instance holds no code itself.
QelPipingBoltNutInstance::QelPipingBoltNutInstance(const QelRowMap& row, QelString& boltNutCode) {
    FromTable(row, boltNutCode);
}

QelPipingBoltNutInstance::QelPipingBoltNutInstance(const QelJsonValue& value) { FromJson(value); }

bool QelPipingBoltNutInstance::operator==(const QelPipingBoltNutInstance& other) const {
    // Equality ignores the id, quantity, codes and every text but the bulk item name; a missing
    // size or schedule on either side matches anything.
    if (m_bulkItemName != other.m_bulkItemName) return false;
    if (DifferentRecords(m_size, other.m_size)) return false;
    if (DifferentRecords(m_schedule, other.m_schedule)) return false;
    return true;
}

bool QelPipingBoltNutInstance::operator<(const QelPipingBoltNutInstance& other) const {
    if (m_id > 0 && other.m_id > 0 && m_id != other.m_id) return m_id < other.m_id;
    // DifferentRecords has already checked that both references are valid, so both dereferences
    // reach records.
    if (DifferentRecords(m_size, other.m_size)) return *m_size < *other.m_size;
    if (DifferentRecords(m_schedule, other.m_schedule)) return *m_schedule < *other.m_schedule;
    if (m_boltType != other.m_boltType) return m_boltType < other.m_boltType;
    if (m_quantity != other.m_quantity) return m_quantity < other.m_quantity;
    return m_bulkItemName < other.m_bulkItemName;
}

// A schedule is not required; a saved id or a valid size is enough.
bool QelPipingBoltNutInstance::IsValid() const { return m_id > 0 || QelPipingSize::IsValid(m_size); }

QelError QelPipingBoltNutInstance::CopyDescriptionFrom(const QelPipingBoltNutInstance& other) {
    // The size, schedule, quantity, codes and ids are left as they are.
    m_boltType = other.m_boltType;
    m_materialDescription = other.m_materialDescription;
    m_bulkItemName = other.m_bulkItemName;
    return QelError(0);
}

QelError QelPipingBoltNutInstance::FromTable(const QelRowMap& row, QelString& boltNutCode) {
    // An empty row gives 3; a row with no known column gives 0 and changes nothing.
    if (row.empty()) return QelError(3);
    for (const auto& cell : row) {
        if (cell.first.empty() || !cell.second.HasValue()) continue;
        // Column names are compared in upper case, so "size" and "Size" both match SIZE.
        const QelString name = cell.first.MakeUpper();
        const QelString text = cell.second.ToString();
        if (name == L"BOLT_NUT_CODE") {
            boltNutCode = text;
        } else if (name == L"SIZE") {
            // The size is looked up or added by its text alone; its other two fields are empty.
            m_size = QelPipingSizeGlobal::Instance()->FindOrAdd(QelPipingSize(text, QelString(), QelString()));
        } else if (name == L"SCH_RATE") {
            m_schedule = QelPipingScheduleGlobal::Instance()->FindOrAdd(QelPipingSchedule(text, QelString()));
        } else if (name == L"MCCS_CODE") {
            m_mccsCode = text;
        } else if (name == L"BOLT_TYPE") {
            m_boltType = text;
        } else if (name == L"MATL_DESC") {
            m_materialDescription = text;
        } else if (name == L"BULK_ITEM_NAME") {
            m_bulkItemName = text;
        } else if (name == L"MCAT_FILE") {
            m_mcatFile = text;
        } else if (name == L"QUANTITY") {
            // A negative count is no quantity; widened it would read as an
            // enormous one.
            const int quantity = cell.second.GetInt();
            if (quantity >= 0) m_quantity = static_cast<std::uint64_t>(quantity);
        }
    }
    return QelError(0);
}

QelError QelPipingBoltNutInstance::FromJson(const QelJsonValue& value) {
    if (!value.IsObject()) return QelError(3);
    QelValueJson::GetValueInt(value, L"id", m_id);
    // An answer that does not name the size (or the schedule) leaves the
    // instance's own; a new instance without one gets a default record.
    if (!m_size || NamesReference<QelPipingSize>(value)) {
        // The cached record for the id read from the object replaces the size.
        m_size = QelPipingSizeGlobal::Instance()->FindById(QelPipingSize::ReadIdFromJson(value));
    }
    if (!m_schedule || NamesReference<QelPipingSchedule>(value)) {
        m_schedule = QelPipingScheduleGlobal::Instance()->FindById(QelPipingSchedule::ReadIdFromJson(value));
    }

    std::int64_t quantity = 0;
    QelValueJson::GetValueId(value, L"quantity", quantity);
    // A quantity of 0 or below, or a missing member, keeps the current quantity, so JSON never
    // sets it back to 0.
    if (quantity > 0) m_quantity = static_cast<std::uint64_t>(quantity);

    QelValueJson::GetValueString(value, L"mccs_code", m_mccsCode);
    QelValueJson::GetValueString(value, L"bolt_type", m_boltType);
    QelValueJson::GetValueString(value, L"bulk_item_name", m_bulkItemName);
    QelValueJson::GetValueString(value, kMaterialDescriptionKey, m_materialDescription);

    const int familyId = QelPipingBoltNutCode::ReadIdFromJson(value);
    // The family id is taken only when positive, so an answer that omits the family keeps the id
    // set before Create.
    if (familyId > 0) m_familyId = familyId;
    return QelError(0);
}

QelError QelPipingBoltNutInstance::ToJson(QelJsonValue& value, QelJsonAllocator& allocator) const {
    if (!value.IsObject()) value.SetObject();
    if (m_id > 0) value.AddMember(L"id", m_id, allocator);
    if (m_size) {
        QelJsonValue key = QelValueJson::MakeString(QelPipingSize::IdKey(), allocator);
        // Sizes and schedules are written by id alone under their id key, which NamesReference
        // looks for when the object is read back.
        value.AddMember(key, m_size->Id(), allocator);
    }
    if (m_schedule) {
        QelJsonValue key = QelValueJson::MakeString(QelPipingSchedule::IdKey(), allocator);
        value.AddMember(key, m_schedule->Id(), allocator);
    }
    // The quantity is written even when it is 0, so every object from ToJson passes the quantity
    // test in IsCompleteJson.
    value.AddMember(L"quantity", QelJsonValue(static_cast<std::uint64_t>(m_quantity)), allocator);
    AddText(value, allocator, L"mccs_code", m_mccsCode);
    AddText(value, allocator, L"bulk_item_name", m_bulkItemName);
    AddText(value, allocator, L"bolt_type", m_boltType);
    AddText(value, allocator, kMaterialDescriptionKey.c_str(), m_materialDescription);
    return QelError(0);
}

bool QelPipingBoltNutInstance::IsCompleteJson(const QelJsonValue& value) {
    if (!value.IsObject()) return false;
    const auto has = [&value](const QelString& name) { return QelValueJson::HasMember(value, name); };
    // An instance whose code or bulk item name is empty fails here, because AddText left those
    // members out.
    return NamesReference<QelPipingSize>(value) && NamesReference<QelPipingSchedule>(value) && has(L"quantity") &&
           has(L"mccs_code") && has(L"bulk_item_name");
}

QelAppServerHttpMessage QelPipingBoltNutInstance::MakePostRequest() const {
    // Without a family, the message is empty and unsent, and Create then parses its empty answer.
    if (m_familyId <= 0) return QelAppServerHttpMessage();
    QelJsonDocument document;
    QelAppServerCache<QelPipingBoltNutInstance>::WriteRecordArray(document, PluralKey(), *this);
    // The instance goes into a one-element array under the instances key and is posted to its
    // family's resource path.
    return QelCatalogRequests::Send(QelServerHttpMethod::POST,
                                    QelCatalogRequests::ResourcePath(QelPipingBoltNutCode::PluralKey(), m_familyId),
                                    QelCatalogRequests::BodyText(document));
}

QelError QelPipingBoltNutInstance::Create() {
    const QelAppServerHttpMessage message = MakePostRequest();
    QelJsonDocument document;
    const QelError parsed = QelCatalogRequests::ParseChangeAnswer(message.GetResponse(), document);
    if (parsed.IsError()) return parsed;
    // The created record in the answer is read back into this instance.
    return QelCatalogRequests::ReadCreatedRecord(document, PluralKey(), SingularKey(), *this);
}

QelAppServerHttpMessage QelPipingBoltNutInstance::MakeDeleteRequest(const int& id) {
    if (id <= 0) return QelAppServerHttpMessage();
    return QelCatalogRequests::SendDelete(PluralKey(), id);
}

QelError QelPipingBoltNutInstance::Delete() {
    if (m_id <= 0) return QelError(9);
    // m_id is passed so that ApplyDeleteAnswer can reset it once the delete succeeds.
    return QelCatalogRequests::ApplyDeleteAnswer(MakeDeleteRequest(m_id), m_id);
}

}  // namespace quelmarin
