#include "common/server/QelAppServerResource.h"

namespace quelmarin {

QelAppServerResource::QelAppServerResource(const QelString& singularKey, const QelString& pluralKey,
                                           const QelString& idKey)
    : m_singularKey(singularKey), m_pluralKey(pluralKey), m_idKey(idKey), m_idsKey(idKey + L"s") {}

QelString QelAppServerResource::Pluralize(const QelString& word) const {
    if (!word.empty() && word.back() == L'y') {
        return QelString(word.substr(0, word.size() - 1)) + L"ies";
    }
    return word + L"s";
}

QelString QelAppServerResource::IdKeyOf(const QelString& word) const {
    return word + L"_id";
}

// Built here, in one unit, so their order of construction is fixed; the
// record types that use them read them only after load.
const QelAppServerResource QelAppServerResource::User(L"user", L"users", L"user_id");
const QelAppServerResource QelAppServerResource::Organization(L"organization", L"organizations", L"organization_id");
const QelAppServerResource QelAppServerResource::Setting(L"setting", L"settings", L"setting_id");
const QelAppServerResource QelAppServerResource::Unit(L"unit", L"units", L"unit_id");
const QelAppServerResource QelAppServerResource::UnitSystem(L"unit_system", L"unit_systems", L"unit_system_id");
const QelAppServerResource QelAppServerResource::Size(L"size", L"sizes", L"size_id");
const QelAppServerResource QelAppServerResource::Schedule(L"schedule", L"schedules", L"schedule_id");
const QelAppServerResource QelAppServerResource::EndType(L"end_type", L"end_types", L"end_type_id");
const QelAppServerResource QelAppServerResource::EndTypeCompatibility(L"end_type_compatibility",
                                                                      L"end_type_compatibilities",
                                                                      L"end_type_compatibility_id");
const QelAppServerResource QelAppServerResource::FittingCode(L"fitting_code", L"fitting_codes", L"fitting_code_id");
const QelAppServerResource QelAppServerResource::FittingCategory(L"fitting_category", L"fitting_categories",
                                                                 L"fitting_category_id");
const QelAppServerResource QelAppServerResource::Material(L"material", L"materials", L"material_id");
const QelAppServerResource QelAppServerResource::BoltNutFamily(L"bolt_nut_family", L"bolt_nut_families",
                                                               L"bolt_nut_family_id");
const QelAppServerResource QelAppServerResource::BoltNutInstance(L"bolt_nut_instance", L"bolt_nut_instances",
                                                                 L"bolt_nut_instance_id");
const QelAppServerResource QelAppServerResource::PipeInstanceDimension(L"pipe_instance_dimension",
                                                                       L"pipe_instance_dimensions",
                                                                       L"pipe_instance_dimension_id");

}  // namespace quelmarin
