// Piping enumerations, the web service's delete counts, and the resource
// names of the catalogue records.

#include <gtest/gtest.h>

#include <string>

#include "common/records/QelDeleteCounts.h"
#include "common/records/QelMaterial.h"
#include "common/records/QelModelUnit.h"
#include "common/records/QelModelUnitSystem.h"
#include "common/records/QelPipingBoltNutCode.h"
#include "common/records/QelPipingEndType.h"
#include "common/records/QelPipingEndTypeCompatibility.h"
#include "common/records/QelPipingEnums.h"
#include "common/records/QelPipingFittingCategory.h"
#include "common/records/QelPipingFittingCode.h"
#include "common/records/QelPipingPipeInstanceDimension.h"
#include "common/records/QelPipingSchedule.h"
#include "common/records/QelPipingSize.h"
#include "common/server/QelAppServerResource.h"
#include "records/core_fixture.h"

namespace quelmarin {
namespace {

using testing::ParseJson;
using testing::Utf8;

// A text and the value its parser is expected to return, where -1 means not recognised.
struct ParseCase {
    const wchar_t* text;
    int value;
};

// Parsing upper-cases the text and then needs an exact match. Several spellings map to one value
// (hose, flex and flexible give 1; straight and rigid give 0). A leading space, an unknown word or
// "undefined" all give -1.
TEST(CorePipingEnums, ParsersUpperCaseAndCompareExactly) {
    const ParseCase shapes[] = {{L"hose", 1}, {L"Flex", 1}, {L"FLEXIBLE", 1}, {L"straight", 0}, {L"RIGID", 0},
                                {L"", -1},    {L"curved", -1}, {L" RIGID", -1}, {L"undefined", -1}};
    for (const auto& c : shapes) EXPECT_EQ(QelPipingShape::Parse(c.text), c.value) << Utf8(c.text);

    // "miter cut" with a space is rejected; only the underscore form parses to 2.
    const ParseCase corners[] = {{L"miter_cut", 2}, {L"miter cut", -1}, {L"Bend", 0}, {L"fitting", 1}, {L"", -1}};
    for (const auto& c : corners) EXPECT_EQ(QelPipingCornerType::Parse(c.text), c.value) << Utf8(c.text);

    const ParseCase sections[] = {{L"hollow", 0}, {L"SOLID", 1}, {L"UNDEFINED", -1}, {L"tube", -1}};
    for (const auto& c : sections) EXPECT_EQ(QelPipingSectionType::Parse(c.text), c.value) << Utf8(c.text);

    const ParseCase crossSections[] = {{L"circular", 0}, {L"Rectangular", 1}, {L"undefined", -1}, {L"", -1}};
    for (const auto& c : crossSections) {
        EXPECT_EQ(QelPipingCrossSectionShape::Parse(c.text), c.value) << Utf8(c.text);
    }
    // The string constructor parses its text the same way Parse does.
    EXPECT_EQ(QelPipingShape(QelString(L"hose")), QelPipingShape(QelPipingShape::FLEXIBLE));
}

// An out-of-range value gives an empty text. The undefined cross-section shape gives "" too, while
// the other enums give "UNDEFINED". ToStraightText writes STRAIGHT where ToString writes RIGID.
TEST(CorePipingEnums, Texts) {
    const struct {
        QelString text;
        const wchar_t* expected;
    } cases[] = {
        {QelPipingCrossSectionShape().ToString(), L""},
        {QelPipingCrossSectionShape(0).ToString(), L"CIRCULAR"},
        {QelPipingCrossSectionShape(2).ToString(), L""},
        {QelPipingSectionType().ToString(), L"UNDEFINED"},
        {QelPipingSectionType(1).ToString(), L"SOLID"},
        {QelPipingSectionType(7).ToString(), L""},
        {QelPipingShape().ToString(), L"UNDEFINED"},
        {QelPipingShape(0).ToString(), L"RIGID"},
        {QelPipingShape(0).ToStraightText(), L"STRAIGHT"},
        {QelPipingShape(1).ToStraightText(), L"FLEXIBLE"},
        {QelPipingShape(-1).ToStraightText(), L"UNDEFINED"},
        {QelPipingCornerType().ToString(), L"UNDEFINED"},
        {QelPipingCornerType(2).ToString(), L"MITER_CUT"},
        {QelPipingCornerType(3).ToString(), L""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
}

// Which values count as defined differs by type: cross-section shape 2 is defined, but section
// type -2 is not.
TEST(CorePipingEnums, Tests) {
    EXPECT_FALSE(QelPipingCrossSectionShape().IsDefined());
    EXPECT_TRUE(QelPipingCrossSectionShape(0).IsCircular());
    EXPECT_TRUE(QelPipingCrossSectionShape(1).IsRectangular());
    EXPECT_TRUE(QelPipingCrossSectionShape(2).IsDefined());  // "not -1"
    EXPECT_FALSE(QelPipingSectionType(-2).IsDefined());
    EXPECT_TRUE(QelPipingShape(1).IsFlexible());
    EXPECT_TRUE(QelPipingShape(0).IsRigid());
    EXPECT_FALSE(QelPipingShape().IsDefined());
    EXPECT_TRUE(QelPipingCornerType(0).IsDefined());
    EXPECT_NE(QelPipingCornerType(1), QelPipingCornerType(2));
    EXPECT_EQ(QelPipingCornerType(QelString(L"fitting")).ToInt(), 1);
}

// Code 6 follows a missing "warn_delete_counts": a restrict-only object and {} give 6, while
// warn-only gives 0. Counts that are not integers (2.0, "2", null) read as 0, and 5000000000 keeps
// its 64-bit value. Any positive restrict count forbids the delete, while a zero count allows it.
// Non-objects give code 3.
TEST(CoreDeleteCounts, ReadJsonCases) {
    const struct {
        const char* json;
        int code;
        QelDeleteCounts::Counts restrict;
        QelDeleteCounts::Counts warn;
        bool canDelete;
    } cases[] = {
        {R"({"restrict_delete_counts": {"sizes": 2}})", 6, {{L"sizes", 2}}, {}, false},
        {R"({"restrict_delete_counts": {"sizes": 0}})", 6, {{L"sizes", 0}}, {}, true},
        {R"({"restrict_delete_counts": {"a": 2.0, "b": "2", "c": null, "d": 5000000000},
             "warn_delete_counts": {"w": 1}})",
         0, {{L"a", 0}, {L"b", 0}, {L"c", 0}, {L"d", 5000000000LL}}, {{L"w", 1}}, false},
        {R"({"warn_delete_counts": {"w": 3}})", 0, {}, {{L"w", 3}}, true},
        {R"({"restrict_delete_counts": [1, 2], "warn_delete_counts": 4})", 0, {}, {}, true},
        {"{}", 6, {}, {}, true},
        {"null", 3, {}, {}, true},
        {"[]", 3, {}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        QelJsonDocument document;
        ParseJson(document, c.json);
        QelDeleteCounts counts;
        EXPECT_EQ(counts.ReadJson(document).GetCode(), c.code);
        EXPECT_EQ(counts.RestrictDeleteCounts(), c.restrict);
        EXPECT_EQ(counts.WarnDeleteCounts(), c.warn);
        EXPECT_EQ(counts.CanDelete(), c.canDelete);
        // The JSON constructor reads the same.
        EXPECT_EQ(QelDeleteCounts(document).RestrictDeleteCounts(), c.restrict);
    }
}

// ReadCounts overwrites the entries it finds and keeps the others, so "a" becomes 4 and "z" stays
// 9. A missing member returns code 6 and leaves the map unchanged.
TEST(CoreDeleteCounts, ReadCountsKeepsOtherEntriesAndReportsAMissingMember) {
    QelJsonDocument document;
    ParseJson(document, R"({"restrict_delete_counts": {"a": 4}})");
    QelDeleteCounts::Counts counts{{L"a", 1}, {L"z", 9}};
    EXPECT_EQ(QelDeleteCounts::ReadCounts(document, L"restrict_delete_counts", counts).GetCode(), 0);
    EXPECT_EQ(counts, (QelDeleteCounts::Counts{{L"a", 4}, {L"z", 9}}));
    EXPECT_EQ(QelDeleteCounts::ReadCounts(document, L"warn_delete_counts", counts).GetCode(), 6);
    EXPECT_EQ(counts.size(), 2u);
}

// For a key in both maps the restrict count wins (a is 1, not 5), and keys found only in the warn
// map are added. A default QelDeleteCounts allows deletion.
TEST(CoreDeleteCounts, AllCountsPrefersRestrictCounts) {
    const QelDeleteCounts counts({{L"a", 1}}, {{L"a", 5}, {L"b", 2}});
    EXPECT_EQ(counts.AllCounts(), (QelDeleteCounts::Counts{{L"a", 1}, {L"b", 2}}));
    EXPECT_TRUE(QelDeleteCounts().CanDelete());
}

// The descriptors' texts themselves are the server layer's to test; here each
// record type must name itself through its own descriptor, whose texts follow
// the naming rules.
TEST(CoreResourceDescriptors, EveryRecordTypeNamesItselfThroughItsDescriptor) {
    // The key fields are references, so the loop can compare addresses with the descriptor's own
    // strings.
    const struct {
        const char* type;
        const QelString& singular;
        const QelString& plural;
        const QelAppServerResource& resource;
    } cases[] = {
        {"compatibility", QelPipingEndTypeCompatibility::SingularKey(), QelPipingEndTypeCompatibility::PluralKey(),
         QelAppServerResource::EndTypeCompatibility},
        {"dimension", QelPipingPipeInstanceDimension::SingularKey(), QelPipingPipeInstanceDimension::PluralKey(),
         QelAppServerResource::PipeInstanceDimension},
        {"unit", QelModelUnit::SingularKey(), QelModelUnit::PluralKey(), QelAppServerResource::Unit},
        {"unit system", QelModelUnitSystem::SingularKey(), QelModelUnitSystem::PluralKey(),
         QelAppServerResource::UnitSystem},
        {"size", QelPipingSize::SingularKey(), QelPipingSize::PluralKey(), QelAppServerResource::Size},
        {"schedule", QelPipingSchedule::SingularKey(), QelPipingSchedule::PluralKey(), QelAppServerResource::Schedule},
        {"end type", QelPipingEndType::SingularKey(), QelPipingEndType::PluralKey(), QelAppServerResource::EndType},
        {"fitting code", QelPipingFittingCode::SingularKey(), QelPipingFittingCode::PluralKey(),
         QelAppServerResource::FittingCode},
        {"fitting category", QelPipingFittingCategory::SingularKey(), QelPipingFittingCategory::PluralKey(),
         QelAppServerResource::FittingCategory},
        {"material", QelMaterial::SingularKey(), QelMaterial::PluralKey(), QelAppServerResource::Material},
        {"bolt-nut family", QelPipingBoltNutCode::SingularKey(), QelPipingBoltNutCode::PluralKey(),
         QelAppServerResource::BoltNutFamily},
        {"bolt-nut instance", QelPipingBoltNutInstance::SingularKey(), QelPipingBoltNutInstance::PluralKey(),
         QelAppServerResource::BoltNutInstance},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const QelAppServerResource& r = c.resource;
        // Same address, not just equal text: the record's key must be the descriptor's own string.
        EXPECT_EQ(&c.singular, &r.SingularKey());
        EXPECT_EQ(&c.plural, &r.PluralKey());
        EXPECT_FALSE(r.SingularKey().empty());
        // The plural follows from the singular, the id key from the singular, and the ids key is
        // the id key plus "s".
        EXPECT_EQ(r.Pluralize(r.SingularKey()), r.PluralKey());
        EXPECT_EQ(r.IdKeyOf(r.SingularKey()), r.IdKey());
        EXPECT_EQ(r.IdsKey(), r.IdKey() + L"s");
    }
    // Resource() hands back the descriptor object itself, not a copy.
    EXPECT_EQ(&QelMaterial::Resource(), &QelAppServerResource::Material);
    // The plurals checked here end in -ies rather than an added "s", and the bolt-nut id key uses
    // "family".
    EXPECT_EQ(QelPipingFittingCategory::PluralKey(), L"fitting_categories");
    EXPECT_EQ(QelPipingBoltNutCode::PluralKey(), L"bolt_nut_families");
    EXPECT_EQ(QelPipingBoltNutCode::IdKey(), L"bolt_nut_family_id");
}

}  // namespace
}  // namespace quelmarin
