/*
 * Reads an organization record from the web service's JSON answers, writes its scalar members back
 * as JSON, and reads arrays of such records under a given key. FromJson reads each key into its
 * member in turn, taking the owner as a nested user when it has an e-mail and otherwise as a bare
 * id. ParseList parses the answer text and hands the document to ReadList, which reads the array
 * under the key through QelValueJson.
 */
#include "common/server/QelOrganization.h"

#include "common/files/QelValueJson.h"
#include "common/foundation/QelSharedConstants.h"
#include "common/server/QelAppServerResource.h"

namespace quelmarin {

namespace K = QelSharedConstants;

QelOrganization::QelOrganization(const QelJsonValue& json) {
    FromJson(json);
}

QelError QelOrganization::FromJson(const QelJsonValue& json) {
    if (!json.IsObject()) {
        return QelErrorCode::BAD_INPUTS;
    }
    QelValueJson::GetValueInt(json, K::KEY_ID, m_id);

    // A full owner object wins over the bare "owner_id"; an owner without an
    // e-mail is not taken as a user.
    const QelUser owner = QelUser::GetFromJsonMember(json, K::KEY_OWNER);
    // An owner without an e-mail leaves m_owner as it was; only the id is then read from
    // "owner_id".
    if (owner.HasEmail()) {
        m_owner = owner;
        m_ownerId = owner.GetId();
    } else {
        QelValueJson::GetValueInt(json, K::KEY_OWNER_ID, m_ownerId);
    }

    QelValueJson::GetValueString(json, K::KEY_NAME, m_name);
    QelValueJson::GetValueString(json, K::KEY_DOMAIN, m_domain);
    // Only this last read sets the result: a missing id, name or domain is not reported.
    return QelValueJson::GetValueString(json, K::KEY_INTERCOM_ID, m_intercomId);
}

QelError QelOrganization::ToJson(QelJsonDocument& document) const {
    document.SetObject();
    QelValueJson::AddMemberInt(document, K::KEY_ID, m_id);
    // The owner object is not written, so a record rebuilt from this document has only the owner
    // id.
    QelValueJson::AddMemberInt(document, K::KEY_OWNER_ID, m_ownerId);
    QelValueJson::AddMemberString(document, K::KEY_NAME, m_name);
    QelValueJson::AddMemberString(document, K::KEY_DOMAIN, m_domain);
    QelValueJson::AddMemberString(document, K::KEY_INTERCOM_ID, m_intercomId);
    return QelErrorCode::NO_ERROR;
}

QelError QelOrganization::FromJsonMember(const QelJsonValue& json, const QelString& name,
                                         QelOrganization& organization) {
    return QelValueJson::ReadObjectMember(json, name, organization);
}

std::vector<QelOrganization> QelOrganization::ParseList(const QelString& answer, const QelString& key) {
    QelJsonDocument document;
    QelJsonParse(document, answer);  // a text that is no JSON leaves the document null
    return ReadList(document, key);
}

std::vector<QelOrganization> QelOrganization::ReadList(const QelJsonValue& json, const QelString& key) {
    return QelValueJson::ReadObjectArray<QelOrganization>(json, key);
}

// Back to the constructor's state; -1 marks an unset id.
void QelOrganization::Reset() {
    m_id = -1;
    m_ownerId = -1;
    m_name.clear();
    m_domain.clear();
    m_intercomId.clear();
    m_owner.Reset();
}

// Uses the keys of the organization resource, so requests and parsing name it alike.
const QelString& QelOrganization::SingularKey() {
    return QelAppServerResource::Organization.SingularKey();
}

const QelString& QelOrganization::PluralKey() {
    return QelAppServerResource::Organization.PluralKey();
}

const QelString& QelOrganization::IdKey() {
    return QelAppServerResource::Organization.IdKey();
}

}  // namespace quelmarin
