#pragma once

#include "common/files/QelJson.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"
#include "common/records/QelCatalogRecord.h"
#include "common/server/QelAppServerResource.h"

namespace quelmarin {

// The class of a fitting, named in upper case ("ELBOW"). 0 is no class; END
// (14) is one past the last class and stops iteration.
class QelPipingFittingClass {
public:
    enum Value : int {
        NONE = 0,
        INLINE = 1,
        INLINE_REDUCING = 2,
        INLINE_JOINT = 3,
        FLANGE = 4,
        GASKET = 5,
        CORNER = 6,
        CORNER_REDUCING = 7,
        CORNER_LET = 8,
        ELBOW = 9,
        BRANCH = 10,
        BRANCH_REDUCING = 11,
        BRANCH_LET = 12,
        NOBREAK = 13,
        END = 14,
    };

    QelPipingFittingClass() = default;
    QelPipingFittingClass(int value) : m_value(value) {}  // implicit: "fittingClass = ELBOW"
    explicit QelPipingFittingClass(const QelString& text) : m_value(Parse(text)) {}

    int ToInt() const { return m_value; }
    bool operator==(const QelPipingFittingClass& other) const { return m_value == other.m_value; }
    bool operator!=(const QelPipingFittingClass& other) const { return m_value != other.m_value; }
    bool operator<(const QelPipingFittingClass& other) const { return m_value < other.m_value; }

    // Steps to the next class and stays at END; both forms give the new value.
    QelPipingFittingClass& operator++();
    QelPipingFittingClass operator++(int);

    // INLINE to NOBREAK.
    bool IsValid() const { return m_value >= INLINE && m_value <= NOBREAK; }
    // The upper-case name; empty for 0 and every value outside the classes.
    QelString ToString() const;
    // Exact, case-sensitive comparison with the names; anything else gives 0.
    static int Parse(const QelString& text);

private:
    int m_value = NONE;
};

// A kind of fitting of the catalogue: its class (from its name), the number
// of its ends and whether it changes the size or breaks the pipeline. Read
// from the web service only. Equality, ordering and validity go by the class.
class QelPipingFittingCode : public QelCatalogReadRecord<QelPipingFittingCode> {
public:
    QelPipingFittingCode() = default;
    // The class; a valid class also names the code.
    explicit QelPipingFittingCode(const QelPipingFittingClass& fittingClass);
    // The class parsed from the name; the name is kept only when it names one.
    explicit QelPipingFittingCode(const QelString& name);
    // Defaults, then FromJson (its code dropped).
    explicit QelPipingFittingCode(const QelJsonValue& value);
    QelPipingFittingCode(const QelPipingFittingCode&) = default;
    QelPipingFittingCode& operator=(const QelPipingFittingCode&) = default;
    ~QelPipingFittingCode() = default;

    static const QelAppServerResource& Resource() { return QelAppServerResource::FittingCode; }

    // Both ids above 0: the ids; otherwise the classes (two codes without a
    // class are equal).
    bool operator==(const QelPipingFittingCode& other) const;
    bool operator!=(const QelPipingFittingCode& other) const { return !(*this == other); }
    // By class only.
    bool operator<(const QelPipingFittingCode& other) const;
    bool IsValidRecord() const { return m_fittingClass.IsValid(); }

    // Null-safe: an empty name, class 0 and -1 for null.
    static QelString GetName(const QelPipingFittingCode* record);
    static QelPipingFittingClass GetFittingClass(const QelPipingFittingCode* record);
    // A code that does not break the pipeline has two ends whatever it says.
    static int GetEndCount(const QelPipingFittingCode* record);

    const QelString& Name() const { return m_name; }
    const QelString& Description() const { return m_description; }
    bool ChangesSize() const { return m_changesSize; }
    bool BreaksPipeline() const { return m_breaksPipeline; }
    int EndCount() const { return m_endCount; }
    QelPipingFittingClass FittingClass() const { return m_fittingClass; }

    bool IsReducing() const;
    bool IsBranch() const;
    // Corners and elbows.
    bool IsCorner() const;
    bool IsLet() const;
    // Every class but NOBREAK, class 0 included.
    bool IsBreaking() const;

    // "id" (int) and "name" (the class follows from a name read, which is
    // kept even when it names no class), then "description",
    // "changes_size", "breaks_pipeline" (bool) and "end_count" (int), each
    // kept when missing or mistyped. 3 for no object; else the code of the
    // "end_count" read.
    QelError FromJson(const QelJsonValue& value);
    // "id" when 0 or above, "name" and "description" when not empty,
    // "end_count" when 0 or above, "breaks_pipeline" and "changes_size"
    // always. The class is not written. 0.
    QelError ToJson(QelJsonValue& value, QelJsonAllocator& allocator) const;

private:
    QelString m_name;
    QelString m_description;
    bool m_changesSize = false;
    bool m_breaksPipeline = false;
    int m_endCount = -1;
    QelPipingFittingClass m_fittingClass;
};

}  // namespace quelmarin
