#pragma once
// Enumerations of piping properties: each a value holding one int (-1 when
// undefined), its text and a parser that upper-cases the text and compares it
// exactly (blanks are not trimmed); a text that names no value gives -1.

#include "common/foundation/QelString.h"

namespace quelmarin {

// The cross section of a pipe size. Undefined has an empty text.
class QelPipingCrossSectionShape {
public:
    enum Value : int { UNDEFINED = -1, CIRCULAR = 0, RECTANGULAR = 1 };

    QelPipingCrossSectionShape() = default;
    QelPipingCrossSectionShape(int value) : m_value(value) {}  // implicit: "shape = CIRCULAR"
    explicit QelPipingCrossSectionShape(const QelString& text) : m_value(Parse(text)) {}

    bool operator==(const QelPipingCrossSectionShape& other) const { return m_value == other.m_value; }
    bool operator!=(const QelPipingCrossSectionShape& other) const { return m_value != other.m_value; }
    int ToInt() const { return m_value; }

    QelString ToString() const;
    static int Parse(const QelString& text);
    bool IsDefined() const { return m_value != UNDEFINED; }
    bool IsCircular() const { return m_value == CIRCULAR; }
    bool IsRectangular() const { return m_value == RECTANGULAR; }

private:
    int m_value = UNDEFINED;
};

// Whether a section is hollow or solid.
class QelPipingSectionType {
public:
    enum Value : int { UNDEFINED = -1, HOLLOW = 0, SOLID = 1 };

    QelPipingSectionType() = default;
    QelPipingSectionType(int value) : m_value(value) {}
    explicit QelPipingSectionType(const QelString& text) : m_value(Parse(text)) {}

    bool operator==(const QelPipingSectionType& other) const { return m_value == other.m_value; }
    bool operator!=(const QelPipingSectionType& other) const { return m_value != other.m_value; }
    int ToInt() const { return m_value; }

    QelString ToString() const;
    static int Parse(const QelString& text);
    bool IsDefined() const { return m_value >= 0; }

private:
    int m_value = UNDEFINED;
};

// A rigid or a flexible pipe; the rigid one is written "STRAIGHT" in the
// straight-text form.
class QelPipingShape {
public:
    enum Value : int { UNDEFINED = -1, RIGID = 0, FLEXIBLE = 1 };

    QelPipingShape() = default;
    QelPipingShape(int value) : m_value(value) {}
    explicit QelPipingShape(const QelString& text) : m_value(Parse(text)) {}

    bool operator==(const QelPipingShape& other) const { return m_value == other.m_value; }
    bool operator!=(const QelPipingShape& other) const { return m_value != other.m_value; }
    int ToInt() const { return m_value; }

    QelString ToString() const;
    QelString ToStraightText() const;
    // "STRAIGHT" and "RIGID" give 0; "FLEXIBLE", "FLEX" and "HOSE" give 1.
    static int Parse(const QelString& text);
    bool IsDefined() const { return m_value >= 0; }
    bool IsRigid() const { return m_value == RIGID; }
    bool IsFlexible() const { return m_value == FLEXIBLE; }

private:
    int m_value = UNDEFINED;
};

// How a pipe turns a corner.
class QelPipingCornerType {
public:
    enum Value : int { UNDEFINED = -1, BEND = 0, FITTING = 1, MITER_CUT = 2 };

    QelPipingCornerType() = default;
    QelPipingCornerType(int value) : m_value(value) {}
    explicit QelPipingCornerType(const QelString& text) : m_value(Parse(text)) {}

    bool operator==(const QelPipingCornerType& other) const { return m_value == other.m_value; }
    bool operator!=(const QelPipingCornerType& other) const { return m_value != other.m_value; }
    int ToInt() const { return m_value; }

    QelString ToString() const;
    static int Parse(const QelString& text);
    bool IsDefined() const { return m_value >= 0; }

private:
    int m_value = UNDEFINED;
};

}  // namespace quelmarin
