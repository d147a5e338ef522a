#pragma once

#include "common/foundation/QelString.h"

namespace quelmarin {

// The names under which the web service knows one kind of record: the member
// of one record ("user"), the path segment and list member ("users"), the
// member that names such a record's id inside another ("user_id") and the
// member with a list of those ids ("user_ids").
class QelAppServerResource {
public:
    QelAppServerResource(const QelString& singularKey, const QelString& pluralKey, const QelString& idKey);

    const QelString& SingularKey() const { return m_singularKey; }
    const QelString& PluralKey() const { return m_pluralKey; }
    const QelString& IdKey() const { return m_idKey; }
    const QelString& IdsKey() const { return m_idsKey; }

    // English plural of a record name: "category" -> "categories", "unit" -> "units".
    QelString Pluralize(const QelString& word) const;
    // "material" -> "material_id".
    QelString IdKeyOf(const QelString& word) const;

    // One instance per record type, built at load time.
    static const QelAppServerResource User;
    static const QelAppServerResource Organization;
    static const QelAppServerResource Setting;
    static const QelAppServerResource Unit;
    static const QelAppServerResource UnitSystem;
    static const QelAppServerResource Size;
    static const QelAppServerResource Schedule;
    static const QelAppServerResource EndType;
    static const QelAppServerResource EndTypeCompatibility;
    static const QelAppServerResource FittingCode;
    static const QelAppServerResource FittingCategory;
    static const QelAppServerResource Material;
    static const QelAppServerResource BoltNutFamily;
    static const QelAppServerResource BoltNutInstance;
    static const QelAppServerResource PipeInstanceDimension;

private:
    QelString m_singularKey;
    QelString m_pluralKey;
    QelString m_idKey;
    QelString m_idsKey;
};

}  // namespace quelmarin
