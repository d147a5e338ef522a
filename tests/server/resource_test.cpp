// Resource names of the web service's record types.

#include <gtest/gtest.h>

#include "common/server/QelAppServerResource.h"

namespace quelmarin {
namespace {

// Each row pairs one shared instance with the keys it must report. The ids key is checked as the
// id key plus "s", so the table needs no fourth column.
TEST(AppServerResource, OneInstancePerRecordType) {
    const struct {
        const QelAppServerResource& resource;
        const wchar_t* singular;
        const wchar_t* plural;
        const wchar_t* id;
    } cases[] = {
        {QelAppServerResource::User, L"user", L"users", L"user_id"},
        {QelAppServerResource::Organization, L"organization", L"organizations", L"organization_id"},
        {QelAppServerResource::Setting, L"setting", L"settings", L"setting_id"},
        {QelAppServerResource::Unit, L"unit", L"units", L"unit_id"},
        {QelAppServerResource::UnitSystem, L"unit_system", L"unit_systems", L"unit_system_id"},
        {QelAppServerResource::Size, L"size", L"sizes", L"size_id"},
        {QelAppServerResource::Schedule, L"schedule", L"schedules", L"schedule_id"},
        {QelAppServerResource::EndType, L"end_type", L"end_types", L"end_type_id"},
        {QelAppServerResource::EndTypeCompatibility, L"end_type_compatibility", L"end_type_compatibilities",
         L"end_type_compatibility_id"},
        {QelAppServerResource::FittingCode, L"fitting_code", L"fitting_codes", L"fitting_code_id"},
        {QelAppServerResource::FittingCategory, L"fitting_category", L"fitting_categories",
         L"fitting_category_id"},
        {QelAppServerResource::Material, L"material", L"materials", L"material_id"},
        {QelAppServerResource::BoltNutFamily, L"bolt_nut_family", L"bolt_nut_families", L"bolt_nut_family_id"},
        {QelAppServerResource::BoltNutInstance, L"bolt_nut_instance", L"bolt_nut_instances",
         L"bolt_nut_instance_id"},
        {QelAppServerResource::PipeInstanceDimension, L"pipe_instance_dimension", L"pipe_instance_dimensions",
         L"pipe_instance_dimension_id"},
    };
    // SCOPED_TRACE tags any failure with the singular key, so a mismatch names its record type
    // among the fifteen rows.
    for (const auto& c : cases) {
        SCOPED_TRACE(QelString(c.singular).GetUtf8());
        EXPECT_EQ(c.resource.SingularKey(), c.singular);
        EXPECT_EQ(c.resource.PluralKey(), c.plural);
        EXPECT_EQ(c.resource.IdKey(), c.id);
        // The ids key just appends "s": "fitting_category_id" gives "fitting_category_ids". The
        // plural key instead turns "category" into "categories".
        EXPECT_EQ(c.resource.IdsKey(), QelString(c.id) + L"s");
    }
}

// The word helpers are called only through Unit here; they take their word as an argument.
TEST(AppServerResource, WordHelpers) {
    const QelAppServerResource& any = QelAppServerResource::Unit;
    EXPECT_EQ(any.Pluralize(L"category"), L"categories");
    EXPECT_EQ(any.Pluralize(L"unit"), L"units");
    // A lone "y" still becomes "ies", so the y rule needs no letter before it. An empty word just
    // gets "s".
    EXPECT_EQ(any.Pluralize(L"y"), L"ies");
    EXPECT_EQ(any.Pluralize(L""), L"s");
    EXPECT_EQ(any.IdKeyOf(L"material"), L"material_id");

    // A resource built from three given keys derives its ids key the same way the shared instances
    // do: "thing_id" plus "s".
    const QelAppServerResource made(L"thing", L"things", L"thing_id");
    EXPECT_EQ(made.IdsKey(), L"thing_ids");
}

}  // namespace
}  // namespace quelmarin
