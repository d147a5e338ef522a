#pragma once
// The usage-analytics client of the account session: the call context built
// from the program-wide state, the one-time identification of a user (kept
// on the web service as a user property), track calls, and the sender that
// posts every call to the analytics service with HTTP Basic authorization.
// None of its requests writes to the host's standard output.

#include <cstddef>
#include <string>

#include "common/analytics/SegmentApi.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"
#include "common/server/QelServerHttpMessage.h"

namespace quelmarin {

// The analytics service's base address (a build setting, ending in "/").
extern const char* const AnalyticsServiceBase;
// The key of the user property that records an identification, and the
// "namespace" of the app in every call.
extern const char* const AnalyticsNamespace;
// The application as it reports itself.
extern const char* const AnalyticsAppName;  // "quelmarin-c"
extern const char* const AnalyticsVersion;  // "2.0.2.0"

// The context of every call this client sends, and the user id under which
// the service knows the current user: the user's id in the Production
// environment, the user's intercom id in every other.
class QelAnalyticsContext {
public:
    QelAnalyticsContext();
    ~QelAnalyticsContext() = default;

    bool HasApp() const { return !m_context.app.name.empty(); }
    segment::Context GetContext() const { return m_context; }
    QelString GetUserId() const { return m_userId; }

private:
    segment::Context m_context;
    QelString m_userId;
};

// Whether the current user's properties on the web service hold the
// identification; false also when they cannot be fetched.
bool AnalyticsIsIdentified();
// Identifies the current user to the service (not sent in the Local and
// custom environments) and records it as a user property. 9 when the
// context has no app, 1 when the service answers with an HTTP status of 400
// or above or with an error answer (nothing is recorded then), else 0.
QelError AnalyticsIdentify();
// Sends a prepared track call (not in the Local and custom environments). 9
// when the context has no app, 1 when the service answers with an HTTP
// status of 400 or above or with an error answer, else 0.
QelError AnalyticsTrack(const segment::SegmentApiTrack& call);
// Posts one call and returns the message with the service's answer; a
// default message, and no request, when the URL or the body is empty.
QelServerHttpMessage AnalyticsSend(const QelString& url, const QelString& body);

// The service's base address, "v1", "/" and the call type (UTF-8).
std::string AnalyticsEndpointUrl(const std::string& callType);
std::string AnalyticsTrackUrl();
// The Basic credentials of the write key (the user name, with an empty
// password): the base64 form of the key and ":", after "Authorization:
// Basic " when withHeader is set.
std::string AnalyticsBasicAuthorization(const std::string& writeKey, const bool& withHeader);

// Standard base64 (RFC 4648), padded, without line breaks.
std::string Base64Encode(const std::string& bytes);
std::string Base64Encode(const unsigned char* bytes, std::size_t length);

// For tests only: the service's base address and write key (empty restores
// the built-in ones), and the server environment number the client acts on
// (-1 restores the program-wide state's). Web-service requests still go to
// the program-wide state's environment.
void SetAnalyticsServiceBaseForTests(const std::string& base);
void SetAnalyticsWriteKeyForTests(const std::string& writeKey);
void SetAnalyticsEnvironmentForTests(int environment);

}  // namespace quelmarin
