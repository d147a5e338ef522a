/*
 * Maps the piping enum values to upper-case names and back through small tables searched in order.
 * ToString gives empty text for a value that is not in its table. Parse upper-cases the text and
 * gives -1 when no name matches.
 */
#include "common/records/QelPipingEnums.h"

namespace quelmarin {
namespace {

struct Name {
    int value;
    const wchar_t* text;
};

template <size_t N>
QelString TextOf(const Name (&names)[N], int value) {
    for (const Name& name : names) {
        // The first entry with a matching value wins, so each table gives one name per value.
        if (name.value == value) return QelString(name.text);
    }
    return QelString();
}

template <size_t N>
int ValueOf(const Name (&names)[N], const QelString& text) {
    const QelString upper = text.MakeUpper();
    for (const Name& name : names) {
        // For the section-type, shape and corner tables, "undefined" parses to -1, the same as
        // text that is not in the table.
        if (upper == name.text) return name.value;
    }
    return -1;
}

const Name kCrossSectionShapes[] = {{0, L"CIRCULAR"}, {1, L"RECTANGULAR"}};
const Name kSectionTypes[] = {{-1, L"UNDEFINED"}, {0, L"HOLLOW"}, {1, L"SOLID"}};
const Name kShapes[] = {{-1, L"UNDEFINED"}, {0, L"RIGID"}, {1, L"FLEXIBLE"}};
const Name kStraightShapes[] = {{-1, L"UNDEFINED"}, {0, L"STRAIGHT"}, {1, L"FLEXIBLE"}};
// Shape parsing accepts several words for each value, while printing uses kShapes or
// kStraightShapes. For example "hose" parses to 1, which prints as FLEXIBLE, and "rigid" parses to
// 0, which ToStraightText prints as STRAIGHT.
const Name kShapeWords[] = {{0, L"STRAIGHT"}, {0, L"RIGID"}, {1, L"FLEXIBLE"}, {1, L"FLEX"}, {1, L"HOSE"}};
const Name kCornerTypes[] = {{-1, L"UNDEFINED"}, {0, L"BEND"}, {1, L"FITTING"}, {2, L"MITER_CUT"}};

}  // namespace

QelString QelPipingCrossSectionShape::ToString() const { return TextOf(kCrossSectionShapes, m_value); }
int QelPipingCrossSectionShape::Parse(const QelString& text) { return ValueOf(kCrossSectionShapes, text); }

QelString QelPipingSectionType::ToString() const { return TextOf(kSectionTypes, m_value); }
int QelPipingSectionType::Parse(const QelString& text) { return ValueOf(kSectionTypes, text); }

QelString QelPipingShape::ToString() const { return TextOf(kShapes, m_value); }
QelString QelPipingShape::ToStraightText() const { return TextOf(kStraightShapes, m_value); }
int QelPipingShape::Parse(const QelString& text) { return ValueOf(kShapeWords, text); }

QelString QelPipingCornerType::ToString() const { return TextOf(kCornerTypes, m_value); }
int QelPipingCornerType::Parse(const QelString& text) { return ValueOf(kCornerTypes, text); }

}  // namespace quelmarin
