#pragma once

#include "common/files/QelJson.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"
#include "common/records/QelCatalogRecord.h"
#include "common/records/QelDeleteCounts.h"
#include "common/records/QelModelUnit.h"
#include "common/records/QelModelUnitTyped.h"
#include "common/records/QelModelUnitValue.h"
#include "common/records/QelPipingEnums.h"
#include "common/server/QelAppServerResource.h"

namespace quelmarin {

// A pipe size of the catalogue, named as the SIZE columns of the host's piping
// tables write it (the name is the key text), with its cross section: a
// diameter when circular, a height and a width when rectangular, each a
// length that may carry its number in several units.
//
// Reading a size may ask the web service for the unit systems, the
// organization's default unit system and the units (plain numbers are taken
// in the default system's length unit).
class QelPipingSize : public QelCatalogRecord<QelPipingSize> {
public:
    QelPipingSize() = default;
    QelPipingSize(const QelString& name, const QelString& description, const QelString& code);
    // Rectangular; the diameter has no values.
    QelPipingSize(const QelString& name, const QelModelUnitValue& height, const QelModelUnitValue& width,
                  const QelString& description, const QelString& code);
    // Circular; height and width have no values.
    QelPipingSize(const QelString& name, const QelModelUnitValue& diameter, const QelString& description,
                  const QelString& code);
    // The delete counts of the object, then FromJson (its code dropped).
    explicit QelPipingSize(const QelJsonValue& value);
    // The same for an object of the cache file (ToCacheJson): there, a
    // "unit_id" below 1 stands for a size without a valid unit, which is kept
    // so rather than given the default system's length unit.
    QelPipingSize(const QelJsonValue& value, QelCacheForm);
    QelPipingSize(const QelPipingSize&) = default;
    QelPipingSize& operator=(const QelPipingSize&) = default;
    ~QelPipingSize() = default;

    static const QelAppServerResource& Resource() { return QelAppServerResource::Size; }
    QelString KeyText() const { return m_name; }

    // ----- Null-safe statics -----
    static QelString GetName(const QelPipingSize* record);
    static QelString GetCode(const QelPipingSize* record);
    static QelString GetDescription(const QelPipingSize* record);
    // A LENGTH quantity without values for null.
    static QelModelUnitValue GetDiameter(const QelPipingSize* record);
    static QelModelUnitValue GetHeight(const QelPipingSize* record);
    static QelModelUnitValue GetWidth(const QelPipingSize* record);
    // The number stored for the unit (no conversion between units), 0 when
    // none; -1 for null. Height and width are 0 unless the size is
    // rectangular.
    static double GetDiameterIn(const QelPipingSize* record, const QelModelUnit& unit);
    static double GetHeightIn(const QelPipingSize* record, const QelModelUnit& unit);
    static double GetWidthIn(const QelPipingSize* record, const QelModelUnit& unit);
    // -1 for null.
    static QelPipingSectionType GetSectionType(const QelPipingSize* record);
    static QelPipingCrossSectionShape GetCrossSectionShape(const QelPipingSize* record);

    // ----- Members -----
    const QelString& Name() const { return m_name; }
    const QelString& Code() const { return m_code; }
    const QelString& Description() const { return m_description; }
    QelPipingSectionType SectionType() const { return m_sectionType; }
    QelPipingCrossSectionShape CrossSectionShape() const { return m_crossSectionShape; }
    const QelModelUnitValue& Diameter() const { return m_diameter; }
    const QelModelUnitValue& Height() const { return m_height; }
    const QelModelUnitValue& Width() const { return m_width; }
    const QelDeleteCounts& GetDeleteCounts() const { return m_deleteCounts; }
    // The unit the size was read with when it is a valid unit, else a default
    // length unit.
    QelModelUnitLength GetUnit() const;
    bool IsCircular() const { return m_crossSectionShape.IsCircular(); }
    bool IsRectangular() const { return m_crossSectionShape.IsRectangular(); }

    void SetName(const QelString& name) { m_name = name; }
    void SetCode(const QelString& code) { m_code = code; }
    void SetDescription(const QelString& description) { m_description = description; }
    void SetSectionType(const QelPipingSectionType& sectionType) { m_sectionType = sectionType; }
    void SetCrossSectionShape(const QelPipingCrossSectionShape& shape) { m_crossSectionShape = shape; }
    // The quantity becomes the value in the unit; a value above 0 also sets
    // the shape (circular for the diameter, rectangular for height and width).
    void SetDiameter(const double& value, const QelModelUnit& unit);
    void SetHeight(const double& value, const QelModelUnit& unit);
    void SetWidth(const double& value, const QelModelUnit& unit);

    // ----- JSON -----
    // "id", "name", "code", "description"; the unit from "unit_id" or a
    // nested "unit" (the default system's length unit without one); the
    // lengths "diameter", "pipe_width" and "pipe_height" (arrays of unit
    // entries, or floating-point numbers and numeric texts: in the unit the
    // object names when that is a known length unit, else in the default
    // system's length unit); "cross_section_shape" in any case. The section
    // type becomes HOLLOW. 3 for no object; else the code of the
    // "cross_section_shape" read.
    QelError FromJson(const QelJsonValue& value);
    // "id" when 0 or above, "name" when not empty, "code" (the name when
    // empty, double quotes removed) when either is not empty, "description"
    // (the name when empty) always, "cross_section_shape" in lower case when
    // defined, then the lengths of the shape in one unit (the diameter's or
    // the height's first unit) with "unit_id". 0.
    QelError ToJson(QelJsonValue& value, QelJsonAllocator& allocator) const;
    // The form the cache file keeps, read back whole by the cache-form
    // constructor: "id" when 0 or above, "name", "code" and "description" as
    // they are when not empty, "cross_section_shape" as ToJson writes it,
    // every length that holds values as its array of unit entries (all its
    // units, as the web service's answers give them), and always "unit_id":
    // the id of the size's own unit. 0.
    QelError ToCacheJson(QelJsonValue& value, QelJsonAllocator& allocator) const;

    // ----- REST -----
    // Checks the size first (9 "Size is not valid", "Diameter is not valid",
    // "Height is not valid", "Width is not valid"; nothing sent), then posts a
    // copy: 1 with the answer text for an answer that is no object or an
    // error answer, 5 with the answer text for an empty answer list; the
    // answer's first list record, or else an object under "size_id", is read
    // into this size.
    QelError Create();

private:
    // FromJson; in the cache form a "unit_id" below 1 leaves no valid unit.
    QelError ReadJson(const QelJsonValue& value, const bool& cacheForm);
    // "id", "name", "code", "description" and "cross_section_shape", as
    // ToJson writes them or, asIs, the texts as they are.
    void WriteTexts(QelJsonValue& value, QelJsonAllocator& allocator, const bool& asIs) const;

    QelDeleteCounts m_deleteCounts;
    QelString m_name;
    QelString m_code;
    QelString m_description;
    QelPipingSectionType m_sectionType;
    QelPipingCrossSectionShape m_crossSectionShape;
    QelModelUnitValue m_diameter{QelModelUnitType(QelModelUnitType::LENGTH)};
    QelModelUnitValue m_height{QelModelUnitType(QelModelUnitType::LENGTH)};
    QelModelUnitValue m_width{QelModelUnitType(QelModelUnitType::LENGTH)};
    QelModelUnitLength m_unit;
};

template <>
struct QelRecordCacheWriter<QelPipingSize> {
    static QelError Write(const QelPipingSize& record, QelJsonValue& value, QelJsonAllocator& allocator) {
        return record.ToCacheJson(value, allocator);
    }
};

}  // namespace quelmarin
