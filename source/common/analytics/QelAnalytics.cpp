#include "common/analytics/QelAnalytics.h"

#include <ostream>
#include <vector>

#include "QelBuildConfig.h"
#include "common/foundation/QelStringUtil.h"
#include "common/server/QelBase64.h"
#include "common/server/QelGlobal.h"
#include "common/server/QelServerEnvironment.h"
#include "common/server/QelUserProperty.h"

namespace quelmarin {

const char* const AnalyticsServiceBase = QEL_ANALYTICS_URL;
const char* const AnalyticsNamespace = "com.quelmarin.analytics";
const char* const AnalyticsAppName = "quelmarin-c";
const char* const AnalyticsVersion = "2.0.2.0";

namespace {

const char* const kDevelopmentSuffix = "_dev";
const char* const kApiPath = "v1";
const char* const kBasicPrefix = "Authorization: Basic ";

std::string g_serviceBaseOverride;
std::string g_writeKeyOverride;
int g_environmentOverride = -1;

std::string ServiceBase() { return g_serviceBaseOverride.empty() ? AnalyticsServiceBase : g_serviceBaseOverride; }

std::string WriteKey() { return g_writeKeyOverride.empty() ? QEL_ANALYTICS_WRITE_KEY : g_writeKeyOverride; }

int Environment() {
    return g_environmentOverride >= 0 ? g_environmentOverride
                                      : QelGlobal::Instance().GetServerEnvironment().GetEnvironment();
}

// Local and custom installations talk to a developer's or a customer's own
// web service: their users are not reported to the analytics service.
bool SendsCalls() {
    const int environment = Environment();
    return environment != QelServerEnvironment::LOCAL && environment != QelServerEnvironment::CUSTOM;
}

// The service refused the call: an HTTP error status (with or without a
// body) or an error answer. A transfer that got no answer is no refusal.
bool CallFailed(const QelServerHttpMessage& message) {
    return message.GetResponseCode() >= 400 || message.HasError();
}

// The service took the call: it answered with a 2xx status and no error
// answer. Only then does a user count as identified.
bool CallAccepted(const QelServerHttpMessage& message) {
    const long status = message.GetResponseCode();
    return QelServerHttpMessage::IsSuccessStatus(status) && !message.HasError();
}

}  // namespace

QelAnalyticsContext::QelAnalyticsContext() {
    QelGlobal& global = QelGlobal::Instance();
    const std::string version = AnalyticsVersion;
    std::string build = version;
    if (global.GetInstallationFlags().IsDevelopment()) build += kDevelopmentSuffix;
    const segment::ContextApp app(AnalyticsAppName, version, build, AnalyticsNamespace);
    const std::string ip = GetPublicIp().GetUtf8();
    const QelUser& user = global.GetUser();
    m_context = segment::Context(app, user.IsActive(), ip);
    m_userId = Environment() == QelServerEnvironment::PRODUCTION ? QelString(QelStringUtil::ToString(user.GetId()))
                                                                 : user.GetIntercomId();
}

bool AnalyticsIsIdentified() {
    const QelString key(AnalyticsNamespace);
    std::ostream quiet(nullptr);
    for (const QelUserProperty& property : QelUserProperty::FetchList(quiet)) {
        if (property.GetKey() == key) return true;
    }
    return false;
}

QelError AnalyticsIdentify() {
    const QelAnalyticsContext analytics;
    if (!analytics.HasApp()) return QelError(QelErrorCode::BAD_CONTEXT);

    const QelUser user = QelGlobal::Instance().GetUser();
    const std::string userId = analytics.GetUserId().GetUtf8();
    const segment::Traits traits(userId, user.GetEmail().GetUtf8(), user.GetFirstName().GetUtf8(),
                                 user.GetLastName().GetUtf8(), user.GetPhoneNumber().GetUtf8());
    segment::SegmentApiIdentify call(userId, traits);
    call.context = analytics.GetContext();

    if (SendsCalls()) {
        const QelServerHttpMessage message =
            AnalyticsSend(QelString(AnalyticsEndpointUrl(segment::SegmentApi::TypeName(call.type))),
                          QelString(call.ToJsonString()));
        // Not recorded unless the service took the call (not when it could
        // not be reached or answered otherwise), so the next login tries
        // again.
        if (!CallAccepted(message)) return QelError(QelErrorCode::GENERAL_ERROR);
    }
    // Recorded also where nothing is sent, so those users count as identified.
    std::ostream quiet(nullptr);
    QelUserProperty::Create(QelUserProperty(QelString(AnalyticsNamespace), analytics.GetUserId()), quiet);
    return QelError();
}

QelError AnalyticsTrack(const segment::SegmentApiTrack& call) {
    // The call keeps the context its caller gave it; this one only tells
    // whether the client can report at all.
    if (!QelAnalyticsContext().HasApp()) return QelError(QelErrorCode::BAD_CONTEXT);
    if (SendsCalls()) {
        const QelServerHttpMessage message =
            AnalyticsSend(QelString(AnalyticsTrackUrl()), QelString(call.ToJsonString()));
        if (CallFailed(message)) return QelError(QelErrorCode::GENERAL_ERROR);
    }
    return QelError();
}

QelServerHttpMessage AnalyticsSend(const QelString& url, const QelString& body) {
    if (url.empty() || body.empty()) return QelServerHttpMessage();
    QelServerHttpMessage message(QelServerHttpMethod::POST, url, body, QelServerHttpContentType::JSON);
    // The line carries the write key: the HTTP layer keeps authorization
    // lines out of its traces and the debug log, and so does this client.
    message.SetAuthorization(QelString(AnalyticsBasicAuthorization(WriteKey(), true)));
    // Judged by its status and answer only. The client writes no log: the
    // transfer's error line goes nowhere (the host's output is not ours).
    std::ostream quiet(nullptr);
    (void)message.Send(false, quiet);
    return message;
}

std::string AnalyticsEndpointUrl(const std::string& callType) {
    return ServiceBase() + kApiPath + "/" + callType;
}

std::string AnalyticsTrackUrl() {
    return AnalyticsEndpointUrl(segment::SegmentApi::TypeName(segment::SegmentApiType::TRACK));
}

std::string AnalyticsBasicAuthorization(const std::string& writeKey, const bool& withHeader) {
    const std::string credentials = Base64Encode(writeKey + ":");
    return withHeader ? kBasicPrefix + credentials : credentials;
}

std::string Base64Encode(const std::string& bytes) { return QelBase64Encode(bytes); }

std::string Base64Encode(const unsigned char* bytes, std::size_t length) { return QelBase64Encode(bytes, length); }

void SetAnalyticsServiceBaseForTests(const std::string& base) { g_serviceBaseOverride = base; }

void SetAnalyticsWriteKeyForTests(const std::string& writeKey) { g_writeKeyOverride = writeKey; }

void SetAnalyticsEnvironmentForTests(int environment) { g_environmentOverride = environment; }

}  // namespace quelmarin
