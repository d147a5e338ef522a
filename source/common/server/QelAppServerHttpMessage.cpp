#include "common/server/QelAppServerHttpMessage.h"

#include "common/foundation/QelSharedConstants.h"
#include "common/server/QelGlobal.h"

namespace quelmarin {

QelAppServerHttpMessage::QelAppServerHttpMessage() { AddHeaders(); }

QelAppServerHttpMessage::QelAppServerHttpMessage(const QelServerHttpMethod& method, const QelString& path,
                                                 const QelString& body,
                                                 const QelServerHttpContentType& contentType)
    : QelAppServerHttpMessage(method, QelGlobal::Instance().GetServerEnvironment(), path, body, contentType) {}

QelAppServerHttpMessage::QelAppServerHttpMessage(const QelServerHttpMethod& method,
                                                 const QelServerEnvironment& environment, const QelString& path,
                                                 const QelString& body,
                                                 const QelServerHttpContentType& contentType)
    : QelServerHttpMessage(method, QelString(), body, contentType), m_environment(environment), m_path(path) {
    AddHeaders();
    BuildUrl();
}

void QelAppServerHttpMessage::AddHeaders() {
    AddHeader(QelString(QelSharedConstants::HEADER_CLIENT_APP));
    SetAuthorization(QelString(QelSharedConstants::AUTHORIZATION_JWT) + QelGlobal::Instance().GetUser().GetToken());
}

QelError QelAppServerHttpMessage::BuildUrl() {
    const QelString url = m_environment.GetApiUrl() + m_path;
    SetUrl(url);
    if (url.MakeLower().MatchesWildcard("https://*")) SetSecure(true);
    return QelError();
}

QelString QelAppServerHttpMessage::EncodePathSegment(const QelString& text) { return text.UrlEncode(); }

QelError QelAppServerHttpMessage::CheckPathSegment(const QelString& text) {
    if (text.empty() || text == L"." || text == L"..") {
        return QelError(QelErrorCode::BAD_INPUTS, QelString(L"\"") + text + L"\" cannot name an item of the web service.");
    }
    return QelError();
}

QelString QelAppServerHttpMessage::PathWithKey(const QelString& resource, const QelString& key) {
    return resource + QelSharedConstants::SLASH + EncodePathSegment(key);
}

}  // namespace quelmarin
