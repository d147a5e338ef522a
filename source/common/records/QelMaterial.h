#pragma once

#include <vector>

#include "common/files/QelJson.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"
#include "common/foundation/QelValue.h"
#include "common/records/QelCatalogRecord.h"
#include "common/server/QelAppServerResource.h"

namespace quelmarin {

// A material of the piping catalogue: its code (the key text), what it is
// for ("pipe", "fitting" or "insulation"), a description, a density (-1 for
// none) and the host's material file, as a host material's parameters
// MATL_CODE, MATL_DESC, MATL_DENSITY and MATL_FILE give them.
class QelMaterial : public QelCatalogRecord<QelMaterial> {
public:
    // Deleting a material that was never saved is refused as a bad input.
    static constexpr int kDeleteWithoutIdCode = 3;

    QelMaterial() = default;
    // The type goes through SetMaterialType: one outside the three stays empty.
    QelMaterial(const QelString& code, const QelString& materialType, const QelString& description,
                const double& density, const QelString& filename);
    // Defaults, then FromJson (its code dropped).
    explicit QelMaterial(const QelJsonValue& value);
    QelMaterial(const QelMaterial&) = default;
    QelMaterial& operator=(const QelMaterial&) = default;
    ~QelMaterial() = default;

    static const QelAppServerResource& Resource() { return QelAppServerResource::Material; }
    QelString KeyText() const { return m_code; }

    // Null-safe: empty texts and the density -1 for null.
    static QelString GetCode(const QelMaterial* record);
    static QelString GetMaterialType(const QelMaterial* record);
    static QelString GetDescription(const QelMaterial* record);
    static QelString GetFilename(const QelMaterial* record);
    static double GetDensity(const QelMaterial* record);

    const QelString& Code() const { return m_code; }
    const QelString& MaterialType() const { return m_materialType; }
    const QelString& Description() const { return m_description; }
    double Density() const { return m_density; }
    const QelString& Filename() const { return m_filename; }

    // Takes the text as given when, trimmed and in lower case, it is "pipe",
    // "fitting" or "insulation"; otherwise 18 and the type is kept.
    QelError SetMaterialType(const QelString& materialType);
    void SetCode(const QelString& code) { m_code = code; }
    void SetDescription(const QelString& description) { m_description = description; }
    void SetDensity(const double& density) { m_density = density; }
    void SetFilename(const QelString& filename) { m_filename = filename; }

    // The parameters of a host material, one per row: cell 0 the name, cell 1
    // the value. MATL_CODE, MATL_DESC, MATL_DENSITY and MATL_FILE are taken
    // (a later row wins), other names and rows of fewer than two cells are
    // skipped. 3 for no rows, else 0.
    QelError FromTable(const std::vector<std::vector<QelValue>>& rows);

    // "id" (int), "code", "description", "filename", "material_type"
    // (strings, the type unchecked), each kept when missing or mistyped; a
    // "density" written as a floating-point number or as a text. 3 for no
    // object, else 0.
    QelError FromJson(const QelJsonValue& value);
    // "id" when 0 or above, "code" and "material_type" when not empty,
    // "description" and "filename" always (the code when empty), "density"
    // when 0 or above (0 is written as 1.0). 0.
    QelError ToJson(QelJsonValue& value, QelJsonAllocator& allocator) const;
    // The form the cache file keeps: every field as it is, so that FromJson
    // reads the very material back ("id" when 0 or above, the texts when not
    // empty, "density" whatever it is unless it is no finite number). 0.
    QelError ToCacheJson(QelJsonValue& value, QelJsonAllocator& allocator) const;

private:
    QelString m_code;
    QelString m_materialType;
    QelString m_description;
    double m_density = -1.0;
    QelString m_filename;
};

template <>
struct QelRecordCacheWriter<QelMaterial> {
    static QelError Write(const QelMaterial& record, QelJsonValue& value, QelJsonAllocator& allocator) {
        return record.ToCacheJson(value, allocator);
    }
};

}  // namespace quelmarin
