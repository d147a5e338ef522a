/*
 * Reads the web service's user records from JSON into QelUser values, and maps role texts to
 * QelUserRole numbers and back. FromJson overwrites only the fields whose members are present and
 * well-typed, so one user can be filled from answers of different calls. The organization id comes
 * from either a flat id or a nested object. Reset and SetCredentials change the account between
 * sessions and keep the e-mail.
 */
#include "common/server/QelUser.h"

#include <string>

#include "common/files/QelValueJson.h"
#include "common/foundation/QelSharedConstants.h"
#include "common/server/QelAppServerResource.h"
#include "common/server/QelOrganization.h"
#include "QelBuildConfig.h"

namespace quelmarin {

namespace K = QelSharedConstants;

namespace {

// The maker's own e-mail domain (a build setting): accounts under it are
// staff accounts.
const QelString STAFF_EMAIL_DOMAIN(QEL_STAFF_EMAIL_DOMAIN);

// ReadOrganizationId prefers this flat member over the nested object whenever both are present.
const wchar_t* const KEY_ORGANIZATION_ID = L"organization_id";
const wchar_t* const KEY_ORGANIZATION = L"organization";

}  // namespace

// ----- QelUserRole -----------------------------------------------------------

int QelUserRole::FromString(const QelString& text) {
    // Lower-casing first lets "Admin" and "ADMIN" both give ADMIN; nothing is trimmed, so " admin"
    // gives NONE.
    const QelString lower = text.MakeLower();
    if (lower == L"user") {
        return USER;
    }
    if (lower == L"manager") {
        return MANAGER;
    }
    if (lower == L"admin") {
        return ADMIN;
    }
    if (lower == L"collaborator") {
        return COLLABORATOR;
    }
    return NONE;
}

QelString QelUserRole::ToString(int value) {
    // Each case returns the text FromString accepts, so a known role survives a round trip; 0, 5
    // or -1 give empty text.
    switch (value) {
        case USER:
            return L"user";
        case COLLABORATOR:
            return L"collaborator";
        case MANAGER:
            return L"manager";
        case ADMIN:
            return L"admin";
        default:
            return QelString();
    }
}

// ----- QelUser: JSON ---------------------------------------------------------

QelUser::QelUser(const QelJsonValue& json) {
    FromJson(json);
}

QelError QelUser::FromJson(const QelJsonValue& json) {
    if (!json.IsObject()) {
        return QelErrorCode::BAD_INPUTS;
    }
    // Members that are missing or mistyped keep their fields: answers of
    // different calls carry different subsets of the user.
    QelValueJson::GetValueInt(json, K::KEY_ID, m_id);
    // Unlike the other fields, this one is always overwritten: a record with neither organization
    // member sets it to 0 rather than keeping the earlier id.
    m_organizationId = ReadOrganizationId(json);
    QelValueJson::GetValueString(json, K::KEY_EMAIL, m_email);
    QelValueJson::GetValueString(json, K::KEY_FIRST_NAME, m_firstName);
    QelValueJson::GetValueString(json, K::KEY_LAST_NAME, m_lastName);

    // The service has sent phone numbers both as text and as a number.
    if (const QelJsonValue* phone = QelValueJson::FindMember(json, K::KEY_PHONE_NUMBER)) {
        if (phone->IsString()) {
            m_phoneNumber = QelString(phone->GetString());
        } else if (phone->IsInt()) {
            // A number is turned into its decimal text, so 5551234 is stored as "5551234".
            m_phoneNumber = QelString(std::to_wstring(phone->GetInt()));
        }
    }

    QelString role;
    // A role member that is present but holds unknown text sets NONE, replacing any earlier role.
    if (!QelValueJson::GetValueString(json, K::KEY_ROLE, role).IsError()) {
        m_role = QelUserRole(role);
    }
    QelValueJson::GetValueString(json, K::KEY_AUTHENTICATION_TOKEN, m_token);

    // The id is tried as text first; only when that read fails is an int tried, so 42 becomes
    // "42".
    if (QelValueJson::GetValueString(json, K::KEY_INTERCOM_ID, m_intercomId).IsError()) {
        int intercomId = 0;
        if (!QelValueJson::GetValueInt(json, K::KEY_INTERCOM_ID, intercomId).IsError()) {
            m_intercomId = QelString(std::to_wstring(intercomId));
        }
    }
    QelValueJson::GetValueString(json, K::KEY_INTERCOM_HMAC, m_intercomHmac);
    QelValueJson::GetValueBool(json, K::KEY_ACTIVE_FLAG, m_active);
    QelValueJson::GetValueBool(json, K::KEY_EMAIL_VERIFIED, m_emailVerified);
    QelValueJson::GetValueBool(json, K::KEY_PASSWORD_RESET_REQUIRED, m_passwordResetRequired);
    QelValueJson::GetValueString(json, K::KEY_CLIENT, m_client);
    // 0 is returned even when no member was read, so it does not prove the object was a user.
    return QelErrorCode::NO_ERROR;
}

QelError QelUser::FromJsonMember(const QelJsonValue& json, const QelString& name, QelUser& user) {
    return QelValueJson::ReadObjectMember(json, name, user);
}

QelUser QelUser::GetFromJsonMember(const QelJsonValue& json, const QelString& name) {
    QelUser user;
    // On failure the caller gets a default user with id -1, not whatever the failed read left in
    // user.
    if (FromJsonMember(json, name, user).IsError()) {
        return QelUser();
    }
    return user;
}

int QelUser::ReadOrganizationId(const QelJsonValue& json) {
    int organizationId = 0;
    if (QelValueJson::FindMember(json, KEY_ORGANIZATION_ID) != nullptr) {
        // A member that is present but not an int leaves 0 here, and the nested object is not
        // consulted.
        QelValueJson::GetValueInt(json, KEY_ORGANIZATION_ID, organizationId);
        return organizationId;
    }
    const QelJsonValue* organization = QelValueJson::FindMember(json, KEY_ORGANIZATION);
    if (organization != nullptr && organization->IsObject()) {
        // Only the nested object's id is kept; its other fields are dropped.
        return QelOrganization(*organization).GetId();
    }
    return organizationId;
}

std::vector<QelUser> QelUser::ParseList(const QelString& answer, const QelString& key) {
    QelJsonDocument document;
    QelJsonParse(document, answer);  // a text that is no JSON leaves the document null
    return ReadList(document, key);
}

std::vector<QelUser> QelUser::ReadList(const QelJsonValue& json, const QelString& key) {
    return QelValueJson::ReadObjectArray<QelUser>(json, key);
}

// ----- QelUser: accessors ----------------------------------------------------

void QelUser::SetCredentials(const QelString& email, const QelString& password) {
    m_email = email;
    m_password = password;
}

bool QelUser::IsStaffAccount() const {
    // The pattern is the star, the at sign, then the domain; an address of that domain without a
    // token is still not staff.
    const QelString pattern = QelString(K::STAR_W) + K::AT_SIGN_W + STAFF_EMAIL_DOMAIN;
    return m_email.MatchesWildcard(pattern) && HasToken();
}

void QelUser::Reset() {
    // Both ids go back to -1, as in a default user, so checks such as GetId() > 0 treat a reset
    // user as absent.
    m_id = -1;
    m_organizationId = -1;
    m_password.clear();
    m_firstName.clear();
    m_lastName.clear();
    m_phoneNumber.clear();
    m_intercomId.clear();
    m_role = QelUserRole::NONE;
    m_token.clear();
}

const QelString& QelUser::SingularKey() {
    // These keys come from the shared User resource, so the readers here and other users of that
    // resource use the same member names.
    return QelAppServerResource::User.SingularKey();
}

const QelString& QelUser::PluralKey() {
    return QelAppServerResource::User.PluralKey();
}

const QelString& QelUser::IdKey() {
    return QelAppServerResource::User.IdKey();
}

}  // namespace quelmarin
