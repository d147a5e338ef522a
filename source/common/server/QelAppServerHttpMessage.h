#pragma once

#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"
#include "common/server/QelServerEnvironment.h"
#include "common/server/QelServerHttpMessage.h"

namespace quelmarin {

// A request to the web service: the API base of a server environment followed
// by a relative path ("me", "users/7"), with the client header line
// "X-Quelmarin-Client: app" and the current user's token as
// "Authorization: JWT <token>". The environment and the token are those of
// the moment the message is built.
class QelAppServerHttpMessage : public QelServerHttpMessage {
public:
    // No environment, no URL; the two header lines are added.
    QelAppServerHttpMessage();
    // For the program-wide server environment.
    QelAppServerHttpMessage(const QelServerHttpMethod& method, const QelString& path, const QelString& body,
                            const QelServerHttpContentType& contentType);
    QelAppServerHttpMessage(const QelServerHttpMethod& method, const QelServerEnvironment& environment,
                            const QelString& path, const QelString& body,
                            const QelServerHttpContentType& contentType);
    QelAppServerHttpMessage(const QelAppServerHttpMessage&) = default;
    QelAppServerHttpMessage& operator=(const QelAppServerHttpMessage&) = default;
    ~QelAppServerHttpMessage() = default;

    // Appends the client header line and sets the authorization line from the
    // current user's token (an empty token leaves "Authorization: JWT ").
    void AddHeaders();
    // The URL becomes the API base followed by the path; an HTTPS address
    // (any letter case) marks the message secure. Always 0.
    QelError BuildUrl();

    QelString GetPath() const { return m_path; }
    // Replaces the path; the URL stays as it was built.
    void SetPath(const QelString& path) { m_path = path; }
    QelServerEnvironment GetEnvironment() const { return m_environment; }

    // A text that goes into a path or a query (a record key, a name) in its
    // percent-encoded form, so it cannot change the request's path.
    static QelString EncodePathSegment(const QelString& text);
    // resource + "/" + the encoded key. The key must pass CheckPathSegment.
    static QelString PathWithKey(const QelString& resource, const QelString& key);
    // 0 when a text from outside can stand as one path segment; 3 with a
    // message for an empty text, "." and "..": encoded or not, the address
    // would be normalised to the resource itself or the one above it.
    static QelError CheckPathSegment(const QelString& text);

private:
    QelServerEnvironment m_environment;
    QelString m_path;
};

}  // namespace quelmarin
