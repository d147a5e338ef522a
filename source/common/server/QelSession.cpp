#include "common/server/QelSession.h"

#include <iostream>

#include "common/files/QelJson.h"
#include "common/foundation/QelSharedConstants.h"
#include "common/server/QelUserFile.h"

namespace quelmarin {

namespace K = QelSharedConstants;

namespace {

// Takes the user of an answer to "me": when the answer is a JSON object whose
// "user" has an id, the given user becomes that user, carrying the token that
// was sent, and the given organization the user's organization when it has
// one. 24 when the answer is no JSON object, else 0.
QelError TakeUserOfAnswer(const QelAppServerHttpMessage& message, QelUser& user, QelOrganization& organization) {
    QelJsonDocument document;
    if (!QelJsonParse(document, message.GetResponse()) || !document.IsObject()) {
        return QelError(QelErrorCode::OPERATION_INCOMPLETE);
    }

    QelUser found;
    QelUser::FromJsonMember(document, QelUser::SingularKey(), found);  // no user leaves the id at -1
    if (found.GetId() > 0) {
        // The answer carries no token of its own: the one just sent is the one confirmed.
        found.SetToken(message.GetAuthorization().ReplaceAll(QelString(K::AUTHORIZATION_JWT), QelString()));
        user = found;
        const QelJsonValue& userObject = document[QelUser::SingularKey().c_str()];
        QelOrganization foundOrganization;
        if (!QelOrganization::FromJsonMember(userObject, QelOrganization::SingularKey(), foundOrganization)
                 .IsError()) {
            organization = foundOrganization;
        }
    }
    return QelError();
}

// The service looked at the token and refused it.
bool IsRefusal(long status) { return status == 401 || status == 403; }

}  // namespace

QelError RestoreSession(QelUser& user, QelOrganization& organization) {
    QelUser cached;
    QelUserFile::Read(cached);  // what the file held is judged below
    if (cached.HasEmail()) user.SetCredentials(cached.GetEmail(), QelString());
    if (cached.HasToken()) user.SetToken(cached.GetToken());
    if (!cached.HasEmail() || !cached.HasToken()) return QelError();

    const QelAppServerHttpMessage message = RequestMe();
    const long status = message.GetResponseCode();
    if (QelServerHttpMessage::IsSuccessStatus(status)) {
        QelUser confirmed;
        QelOrganization confirmedOrganization;
        TakeUserOfAnswer(message, confirmed, confirmedOrganization);
        if (confirmed.HasToken()) {
            user = confirmed;
            organization = confirmedOrganization;
            return QelError();
        }
    } else if (!IsRefusal(status)) {
        // No answer (offline, time-out, no route) or one that says nothing
        // about the token (a server error, a redirection, a missing page):
        // the token may well be good, so the file stays exactly as it is and
        // the user need not log in again once the service is back.
        return QelError();
    }
    // The service refused the token, or accepted the request without naming
    // a user: forget the token on disk but keep the e-mail for the next
    // login. The file is replaced in one step, never deleted first, so a
    // failed write keeps the old file.
    cached.ClearToken();
    QelUserFile::Write(cached, false);
    return QelError();
}

QelError RefreshSession(QelUser& user, QelOrganization& organization) {
    return TakeUserOfAnswer(RequestMe(), user, organization);
}

QelAppServerHttpMessage RequestMe() {
    QelAppServerHttpMessage message(QelServerHttpMethod::GET, QelString(K::KEY_ME), QelString(),
                                    QelServerHttpContentType::JSON);
    message.Send(false, std::cout);
    return message;
}

}  // namespace quelmarin
