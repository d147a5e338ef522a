#pragma once
// Enumerations of piping properties: each a value holding one int (-1 when
// undefined), its text and a parser that upper-cases the text and compares it
// exactly (blanks are not trimmed); a text that names no value gives -1.

#include "common/foundation/QelString.h"

namespace quelmarin {

// What the four enumerations share: the number, -1 when undefined, compared
// by its value. E is the enumeration itself.
template <class E>
class QelPipingEnumeration {
public:
    QelPipingEnumeration() = default;
    QelPipingEnumeration(int value) : m_value(value) {}  // implicit: "shape = CIRCULAR"

    bool operator==(const E& other) const { return m_value == other.ToInt(); }
    bool operator!=(const E& other) const { return m_value != other.ToInt(); }
    int ToInt() const { return m_value; }

protected:
    int m_value = -1;
};

// The cross section of a pipe size. Undefined has an empty text.
class QelPipingCrossSectionShape : public QelPipingEnumeration<QelPipingCrossSectionShape> {
public:
    enum Value : int { UNDEFINED = -1, CIRCULAR = 0, RECTANGULAR = 1 };

    QelPipingCrossSectionShape() = default;
    using QelPipingEnumeration::QelPipingEnumeration;
    explicit QelPipingCrossSectionShape(const QelString& text) : QelPipingEnumeration(Parse(text)) {}

    QelString ToString() const;
    static int Parse(const QelString& text);
    bool IsDefined() const { return m_value != UNDEFINED; }
    bool IsCircular() const { return m_value == CIRCULAR; }
    bool IsRectangular() const { return m_value == RECTANGULAR; }
};

// Whether a section is hollow or solid.
class QelPipingSectionType : public QelPipingEnumeration<QelPipingSectionType> {
public:
    enum Value : int { UNDEFINED = -1, HOLLOW = 0, SOLID = 1 };

    QelPipingSectionType() = default;
    using QelPipingEnumeration::QelPipingEnumeration;
    explicit QelPipingSectionType(const QelString& text) : QelPipingEnumeration(Parse(text)) {}

    QelString ToString() const;
    static int Parse(const QelString& text);
    bool IsDefined() const { return m_value >= 0; }
};

// A rigid or a flexible pipe; the rigid one is written "STRAIGHT" in the
// straight-text form.
class QelPipingShape : public QelPipingEnumeration<QelPipingShape> {
public:
    enum Value : int { UNDEFINED = -1, RIGID = 0, FLEXIBLE = 1 };

    QelPipingShape() = default;
    using QelPipingEnumeration::QelPipingEnumeration;
    explicit QelPipingShape(const QelString& text) : QelPipingEnumeration(Parse(text)) {}

    QelString ToString() const;
    QelString ToStraightText() const;
    // "STRAIGHT" and "RIGID" give 0; "FLEXIBLE", "FLEX" and "HOSE" give 1.
    static int Parse(const QelString& text);
    bool IsDefined() const { return m_value >= 0; }
    bool IsRigid() const { return m_value == RIGID; }
    bool IsFlexible() const { return m_value == FLEXIBLE; }
};

// How a pipe turns a corner.
class QelPipingCornerType : public QelPipingEnumeration<QelPipingCornerType> {
public:
    enum Value : int { UNDEFINED = -1, BEND = 0, FITTING = 1, MITER_CUT = 2 };

    QelPipingCornerType() = default;
    using QelPipingEnumeration::QelPipingEnumeration;
    explicit QelPipingCornerType(const QelString& text) : QelPipingEnumeration(Parse(text)) {}

    QelString ToString() const;
    static int Parse(const QelString& text);
    bool IsDefined() const { return m_value >= 0; }
};

}  // namespace quelmarin
