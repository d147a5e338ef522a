#pragma once

#include "common/files/QelJson.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"
#include "common/records/QelCatalogRecord.h"
#include "common/records/QelDeleteCounts.h"
#include "common/server/QelAppServerResource.h"

namespace quelmarin {

// A schedule rate of the piping catalogue, as the SCH_RATE columns of the
// host's piping tables write it. Its value is the key text.
class QelPipingSchedule : public QelCatalogRecord<QelPipingSchedule> {
public:
    QelPipingSchedule() = default;
    QelPipingSchedule(const QelString& value, const QelString& description);
    // The delete counts of the object, then FromJson (its code dropped).
    explicit QelPipingSchedule(const QelJsonValue& value);
    QelPipingSchedule(const QelPipingSchedule&) = default;
    QelPipingSchedule& operator=(const QelPipingSchedule&) = default;
    ~QelPipingSchedule() = default;

    static const QelAppServerResource& Resource() { return QelAppServerResource::Schedule; }
    QelString KeyText() const { return m_value; }

    static QelString GetValue(const QelPipingSchedule* record);
    static QelString GetDescription(const QelPipingSchedule* record);
    const QelString& Value() const { return m_value; }
    const QelString& Description() const { return m_description; }
    void SetValue(const QelString& value) { m_value = value; }
    void SetDescription(const QelString& description) { m_description = description; }
    const QelDeleteCounts& GetDeleteCounts() const { return m_deleteCounts; }

    // "id" (int), "value", "description" (strings), each kept when missing or
    // mistyped; the code is that of "description". 3 for no object.
    QelError FromJson(const QelJsonValue& value);
    // "id" when 0 or above, "value" and "description" when not empty. 0.
    QelError ToJson(QelJsonValue& value, QelJsonAllocator& allocator) const;

private:
    QelDeleteCounts m_deleteCounts;
    QelString m_value;
    QelString m_description;
};

}  // namespace quelmarin
