#pragma once

#include <vector>

#include "common/files/QelJson.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"
#include "common/records/QelCatalogRecord.h"
#include "common/server/QelAppServerResource.h"

namespace quelmarin {

// A kind of pipe end, named by its code as the END_TYPE columns of the host's
// piping tables write it. The code is the key text.
class QelPipingEndType : public QelCatalogRecord<QelPipingEndType> {
public:
    static constexpr QelCreateListMode kCreateListMode = QelCreateListMode::ReportAtOnce;

    QelPipingEndType() = default;
    // The code comes first.
    QelPipingEndType(const QelString& code, const QelString& name);
    // FromJson (its code dropped); end types carry no delete counts.
    explicit QelPipingEndType(const QelJsonValue& value);
    QelPipingEndType(const QelPipingEndType&) = default;
    QelPipingEndType& operator=(const QelPipingEndType&) = default;
    ~QelPipingEndType() = default;

    static const QelAppServerResource& Resource() { return QelAppServerResource::EndType; }
    QelString KeyText() const { return m_code; }

    static QelString GetCode(const QelPipingEndType* record);
    static QelString GetName(const QelPipingEndType* record);
    // "code - name"; empty for null.
    static QelString DisplayText(const QelPipingEndType* record);
    const QelString& Code() const { return m_code; }
    const QelString& Name() const { return m_name; }
    void SetCode(const QelString& code) { m_code = code; }
    void SetName(const QelString& name) { m_name = name; }

    // "id" (int), "name", "code" (strings), each kept when missing or
    // mistyped. 3 for no object, else 0.
    QelError FromJson(const QelJsonValue& value);
    // "id" when 0 or above, "code" when not empty, "name" always (the code
    // when the name is empty). 0.
    QelError ToJson(QelJsonValue& value, QelJsonAllocator& allocator) const;
    // The form the cache file keeps: "id" when 0 or above, "code" and "name"
    // when not empty, so that FromJson reads the very end type back. 0.
    QelError ToCacheJson(QelJsonValue& value, QelJsonAllocator& allocator) const;

    // Splits a comma-separated text; a comma between double quotes belongs to
    // its piece, and a piece loses one pair of surrounding quotes. Pieces are
    // not trimmed and empty ones stay.
    static std::vector<QelString> SplitCodes(const QelString& text);

private:
    QelString m_name;
    QelString m_code;
};

template <>
struct QelRecordCacheWriter<QelPipingEndType> {
    static QelError Write(const QelPipingEndType& record, QelJsonValue& value, QelJsonAllocator& allocator) {
        return record.ToCacheJson(value, allocator);
    }
};

}  // namespace quelmarin
