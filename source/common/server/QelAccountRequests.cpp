// The account operations that reach the web service or the program-wide
// state: the user list, a user written with the current organization, the
// user's organizations and the switch of the current one, and the support
// link that carries the current user's identity.

#include <cstdint>
#include <cwchar>
#include <iostream>

#include "common/files/QelValueJson.h"
#include "common/foundation/QelSharedConstants.h"
#include "common/server/QelAppServerHttpMessage.h"
#include "common/server/QelGlobal.h"
#include "common/server/QelOrganization.h"
#include "common/server/QelServerEnvironment.h"
#include "common/server/QelUser.h"

namespace quelmarin {

namespace K = QelSharedConstants;

namespace {

const wchar_t* const PATH_CURRENT_ORGANIZATION = L"current_organization";
const wchar_t* const SUPPORT_REDIRECT_PAGE = L"support-redirect";
// The library version the support site's campaign query names.
const wchar_t* const LIBRARY_VERSION = L"2.0.2.0";
const wchar_t* const CAMPAIGN_SOURCE = L"creo";

// Digits that fit a JSON integer; longer runs stay text rather than lose digits.
const std::size_t MAX_INT64_DIGITS = 18;

QelAppServerHttpMessage Perform(const QelServerHttpMethod& method, const QelString& path,
                                const QelString& body) {
    QelAppServerHttpMessage message(method, path, body, QelServerHttpContentType::JSON);
    message.Send(false, std::cout);
    return message;
}

// A failure whose message is the answer, without any secret it echoes (the
// switch answer carries the whole user).
QelError AnswerError(const QelAppServerHttpMessage& message) {
    return QelError(QelErrorCode::GENERAL_ERROR, message.Redact(message.GetResponse()));
}

// The text followed by one "/" unless it already ends with one.
QelString WithTrailingSlash(const QelString& text) {
    QelString result = text;
    if (result.empty() || result.back() != L'/') {
        result += K::SLASH_W;
    }
    return result;
}

void AppendParameter(QelString& url, const wchar_t* name, const QelString& value) {
    if (url.empty() || url.back() != L'?') {
        url += L"&";
    }
    url += name;
    url += L"=";
    url += value.UrlEncode();
}

}  // namespace

// ----- QelUser -----------------------------------------------------------------

QelError QelUser::ToJson(QelJsonDocument& document) const {
    document.SetObject();
    QelValueJson::AddMemberInt(document, K::KEY_ID, m_id);
    QelValueJson::AddMemberInt(document, QelOrganization::IdKey(), m_organizationId);
    QelValueJson::AddMemberString(document, K::KEY_EMAIL, m_email);
    QelValueJson::AddMemberString(document, K::KEY_FIRST_NAME, m_firstName);
    QelValueJson::AddMemberString(document, K::KEY_LAST_NAME, m_lastName);
    QelValueJson::AddMemberString(document, K::KEY_PHONE_NUMBER, m_phoneNumber);
    QelValueJson::AddMemberString(document, K::KEY_ROLE, m_role.ToString());
    QelValueJson::AddMemberString(document, K::KEY_AUTHENTICATION_TOKEN, m_token);
    // The service gives intercom ids as numbers; one read from a number goes
    // back as one (an empty id counts as digits and is written as 0).
    if (m_intercomId.IsDigits() && m_intercomId.size() <= MAX_INT64_DIGITS) {
        const std::int64_t number = m_intercomId.empty() ? 0 : std::wcstoll(m_intercomId.c_str(), nullptr, 10);
        QelValueJson::AddMemberInt64(document, K::KEY_INTERCOM_ID, number);
    } else {
        QelValueJson::AddMemberString(document, K::KEY_INTERCOM_ID, m_intercomId);
    }
    QelValueJson::AddMemberString(document, K::KEY_INTERCOM_HMAC, m_intercomHmac);
    QelValueJson::AddMemberBool(document, K::KEY_ACTIVE_FLAG, m_active);
    QelValueJson::AddMemberBool(document, K::KEY_EMAIL_VERIFIED, m_emailVerified);
    QelValueJson::AddMemberBool(document, K::KEY_PASSWORD_RESET_REQUIRED, m_passwordResetRequired);
    QelValueJson::AddMemberString(document, K::KEY_CLIENT, m_client);

    const QelOrganization& current = QelGlobal::Instance().GetOrganization();
    if (current.HasName()) {
        QelJsonDocument organization;
        current.ToJson(organization);
        QelValueJson::AddMemberObject(document, QelOrganization::SingularKey(), organization);
    }
    return QelErrorCode::NO_ERROR;
}

QelAppServerHttpMessage QelUser::RequestList() {
    return Perform(QelServerHttpMethod::GET, PluralKey(), QelString());
}

std::vector<QelUser> QelUser::FetchList() {
    return ParseList(RequestList().GetResponse(), PluralKey());
}

// ----- QelOrganization ---------------------------------------------------------

QelAppServerHttpMessage QelOrganization::RequestList() {
    return Perform(QelServerHttpMethod::GET, QelString(K::KEY_ME) + K::SLASH_W + PluralKey(), QelString());
}

std::vector<QelOrganization> QelOrganization::FetchList() {
    return ParseList(RequestList().GetResponse(), PluralKey());
}

QelAppServerHttpMessage QelOrganization::RequestSwitch(int organizationId) {
    if (organizationId <= 0) {
        return QelAppServerHttpMessage();
    }
    QelJsonDocument body;
    QelValueJson::AddMemberInt(body, IdKey(), organizationId);
    return Perform(QelServerHttpMethod::PATCH, QelString(K::KEY_ME) + K::SLASH_W + PATH_CURRENT_ORGANIZATION,
                   QelValueJson::ToString(body));
}

QelError QelOrganization::SwitchCurrent(const QelOrganization& organization) {
    const int requestedId = organization.GetId();
    if (requestedId <= 0) {
        return QelErrorCode::BAD_INPUTS;
    }
    const QelAppServerHttpMessage message = RequestSwitch(requestedId);
    const QelString answer = message.GetResponse();
    if (answer.empty()) {
        return QelError(QelErrorCode::GENERAL_ERROR, answer);
    }

    QelJsonDocument document;
    QelJsonParse(document, answer);
    QelUser user;
    if (QelUser::FromJsonMember(document, QelUser::SingularKey(), user).IsError() || user.GetId() < 0) {
        return AnswerError(message);
    }
    // The user member is an object here, or FromJsonMember would have failed.
    const QelJsonValue& userObject = document.FindMember(QelUser::SingularKey().c_str())->value;
    QelOrganization switched;
    if (FromJsonMember(userObject, SingularKey(), switched).IsError() || switched.GetId() != requestedId) {
        return AnswerError(message);
    }
    QelGlobal::Instance().GetOrganization() = switched;
    return QelErrorCode::NO_ERROR;
}

// ----- QelServerEnvironment ------------------------------------------------------

QelString QelServerEnvironment::BuildSupportUrl(const QelString& page, bool campaign) const {
    const QelUser& user = QelGlobal::Instance().GetUser();
    const QelString email = user.GetEmail();
    const QelString intercomId = user.GetIntercomId();
    const QelString intercomHmac = user.GetIntercomHmac();
    const bool hosted = IsStaging() || IsProduction();

    QelString address;
    if (page.empty()) {
        address = m_supportUrl;
    } else {
        if (!page.MatchesWildcard("http*")) {
            address = hosted ? m_supportUrl : BuiltInSupportUrl(PRODUCTION);
        }
        address += (page.front() == L'/') ? page.Substr(1) : page;
        address = WithTrailingSlash(address);
    }
    if (address.empty()) {
        address = BuiltInSupportUrl(PRODUCTION);
    }
    if (campaign) {
        address += QelString(L"?") + K::UTM_SOURCE + L"=" + CAMPAIGN_SOURCE + L"&" + K::UTM_MEDIUM + L"=" +
                   LIBRARY_VERSION;
    }
    if (!hosted) {
        return address;
    }

    // The web app signs the user in on the support site, then redirects.
    QelString url = WithTrailingSlash(m_appUrl) + SUPPORT_REDIRECT_PAGE + L"?";
    AppendParameter(url, L"redirectUrl", address);
    if (!email.empty()) {
        AppendParameter(url, L"email", email);
    }
    if (!intercomId.empty()) {
        AppendParameter(url, L"intercomId", intercomId);
    }
    if (!intercomHmac.empty()) {
        AppendParameter(url, L"intercomHmac", intercomHmac);
    }
    return url;
}

}  // namespace quelmarin
