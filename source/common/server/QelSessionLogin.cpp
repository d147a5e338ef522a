// Login, the steps that follow a login, and logout: the operations that
// start and end an account session in the program-wide state.

#include <iostream>
#include <map>
#include <string>

#include "common/analytics/QelAnalytics.h"
#include "common/caches/QelAppServerCacheManager.h"
#include "common/files/QelDebugLog.h"
#include "common/files/QelJson.h"
#include "common/files/QelValueJson.h"
#include "common/foundation/QelMessageBox.h"
#include "common/foundation/QelSharedConstants.h"
#include "common/server/QelGlobal.h"
#include "common/server/QelSession.h"
#include "common/settings/QelSetting.h"
#include "common/settings/QelSettings.h"

namespace quelmarin {

namespace K = QelSharedConstants;

namespace {

const wchar_t* const SESSIONS_PATH = L"sessions";
const wchar_t* const KEY_PASSWORD = L"password";
// A login that hangs holds the host no longer than this.
const double LOGIN_TIMEOUT_SECONDS = 30.0;

const wchar_t* const UNSUPPORTED_PROTOCOL_DEVELOPMENT = L"\n\nDEVELOPMENT: Make sure you have recompiled LibCURL.";
const char* const EMPTY_LOGIN_ANSWER = "Empty response returned from POST";
const wchar_t* const LOGIN_NOT_PARSED = L"Could not parse POST response";
const wchar_t* const LOGIN_NO_USER = L"Could not find user in the repsonse";
const wchar_t* const LOGIN_PASSWORD_RESET =
    L"Your account has a pending required password reset.\n\n"
    L"You must reset your password before you can log in.";
const wchar_t* const LOGIN_DEACTIVATED =
    L"Your account has been deactivated by your administrator.\n\n"
    L"Please contact your system administrator for more information.";
const wchar_t* const LOGIN_NO_TOKEN = L"Could not find the authentication token";
const wchar_t* const LOGIN_NO_ORGANIZATION = L"Could not find organization in the repsonse";

const wchar_t* const POST_LOGIN_STEPS = L"Performing Post-Login Steps";
const char* const LOGIN_EVENT = "Loged In";

}  // namespace

QelAppServerHttpMessage RequestLogin(const QelString& email, const QelString& password) {
    if (email.empty() || password.empty()) {
        QelAppServerHttpMessage empty;
        // Never sent, but it should not carry a token either.
        empty.SetAuthorization(QelString());
        return empty;
    }

    QelJsonDocument body;
    QelValueJson::AddMemberString(body, K::KEY_EMAIL, email);
    QelValueJson::AddMemberString(body, KEY_PASSWORD, password);

    QelAppServerHttpMessage message(QelServerHttpMethod::POST, QelString(SESSIONS_PATH), QelValueJson::ToString(body),
                                    QelServerHttpContentType::JSON);
    message.SetTimeout(LOGIN_TIMEOUT_SECONDS);
    // A login asks for a token; it does not present one.
    message.SetAuthorization(QelString());
    // The body holds the password: it stays out of every trace and log.
    message.SetBodyConfidential(true);

    if (message.Send(false, std::cout).GetCode() == QelErrorCode::UNSUPPORTED_PROTOCOL) {
        QelString text(K::UNSUPPORTED_PROTOCOL);
        if (QelGlobal::Instance().GetInstallationFlags().IsDevelopment()) text += UNSUPPORTED_PROTOCOL_DEVELOPMENT;
        QelMessageBox::Show(text, QelString(K::UNSUPPORTED_PROTOCOL));
    }
    QelValueJson::ResponseNeedsMigration(message.GetResponse(), true);
    return message;
}

QelError Login() {
    QelGlobal& global = QelGlobal::Instance();
    QelUser& current = global.GetUser();
    // Whatever the outcome, the token of an earlier session is not used again.
    current.ClearToken();
    const QelString email = current.GetEmail();
    const QelString password = current.GetPassword();
    if (email.empty() || password.empty()) return QelErrorCode::BAD_INPUTS;

    const QelString answer = RequestLogin(email, password).GetResponse();
    if (answer.empty()) {
        std::cout << EMPTY_LOGIN_ANSWER << std::endl;
        return QelErrorCode::ITEM_EMPTY;
    }

    QelJsonDocument document;
    if (!QelJsonParse(document, answer) || !document.IsObject()) {
        return QelError(QelErrorCode::ITEM_EMPTY, QelString(LOGIN_NOT_PARSED));
    }
    const auto userMember = document.FindMember(QelUser::SingularKey().c_str());
    if (userMember == document.MemberEnd()) {
        return QelError(QelErrorCode::ITEM_NOT_FOUND, QelString(LOGIN_NO_USER));
    }
    const QelJsonValue& userObject = userMember->value;
    const QelUser user(userObject);  // anything but an object gives an inactive default user

    // The reset comes first: a reset account may still be active.
    if (user.IsPasswordResetRequired()) {
        return QelError(QelErrorCode::PASSWORD_RESET_REQUIRED, QelString(LOGIN_PASSWORD_RESET));
    }
    if (!user.IsActive()) return QelError(QelErrorCode::CANT_ACCESS, QelString(LOGIN_DEACTIVATED));

    // The answer carries no password, so the typed one is no longer held.
    current = user;
    if (!current.HasToken()) return QelError(QelErrorCode::ITEM_NOT_FOUND, QelString(LOGIN_NO_TOKEN));

    QelOrganization organization;
    if (QelOrganization::FromJsonMember(userObject, QelOrganization::SingularKey(), organization).IsError()) {
        return QelError(QelErrorCode::ITEM_NOT_FOUND, QelString(LOGIN_NO_ORGANIZATION));
    }
    global.GetOrganization() = organization;
    return QelError();
}

QelError PostLoginSteps() {
    QelDebugLog::WriteLine(QelString(POST_LOGIN_STEPS));

    QelGlobal& global = QelGlobal::Instance();
    const QelSettingList settings = QelSetting::FetchAll();
    if (!settings.empty()) global.GetSettings().SetAll(QelSetting::ToSharedList(settings));

    // A developer's build against a local service reports nothing.
    if (global.GetInstallationFlags().IsDevelopment() && global.GetServerEnvironment().IsLocal()) {
        return QelError();
    }
    if (!AnalyticsIsIdentified()) AnalyticsIdentify();
    const QelAnalyticsContext analytics;
    const segment::SegmentApiTrack track(analytics.GetUserId().GetUtf8(), LOGIN_EVENT, analytics.GetContext(),
                                         std::map<std::string, std::string>());
    AnalyticsTrack(track);
    return QelError();
}

QelAppServerHttpMessage RequestLogout() {
    QelAppServerHttpMessage message(QelServerHttpMethod::DELETE, QelString(SESSIONS_PATH), QelString(),
                                    QelServerHttpContentType::JSON);
    message.Send(false, std::cout);
    return message;
}

QelError Logout() {
    // The session ends here whatever the service answers.
    RequestLogout();
    return ResetSessionGlobals();
}

QelError ResetSessionGlobals() {
    QelGlobal& global = QelGlobal::Instance();
    global.GetUser().Reset();
    global.GetOrganization().Reset();

    // The next user must not see the former organization's cached records.
    FreeCacheManagerSingleton();
    FreeSessionCacheSingleton1();
    FreeSessionCacheSingleton2();
    FreeSessionCacheSingleton3();
    FreeSessionCacheSingleton4();
    return QelError();
}

}  // namespace quelmarin
