#include "common/server/QelSession.h"

#include <iostream>

#include "common/files/QelJson.h"
#include "common/foundation/QelSharedConstants.h"
#include "common/server/QelUserFile.h"

namespace quelmarin {

namespace K = QelSharedConstants;

QelError RestoreSession(QelUser& user, QelOrganization& organization) {
    QelUser cached;
    QelUserFile::Read(cached);  // what the file held is judged below
    if (cached.HasEmail()) user.SetCredentials(cached.GetEmail(), QelString());
    if (cached.HasToken()) user.SetToken(cached.GetToken());

    if (cached.HasEmail() && cached.HasToken()) {
        QelUser confirmed;
        QelOrganization confirmedOrganization;
        RefreshSession(confirmed, confirmedOrganization);
        if (confirmed.HasToken()) {
            user = confirmed;
            organization = confirmedOrganization;
        } else {
            // The token is refused or cannot be checked: forget it on disk but
            // keep the e-mail for the next login. The file is replaced in one
            // step, never deleted first, so a failed write keeps the old file.
            cached.ClearToken();
            QelUserFile::Write(cached, false);
        }
    }
    return QelError();
}

QelError RefreshSession(QelUser& user, QelOrganization& organization) {
    const QelAppServerHttpMessage message = RequestMe();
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

QelAppServerHttpMessage RequestMe() {
    QelAppServerHttpMessage message(QelServerHttpMethod::GET, QelString(K::KEY_ME), QelString(),
                                    QelServerHttpContentType::JSON);
    message.Send(false, std::cout);
    return message;
}

}  // namespace quelmarin
