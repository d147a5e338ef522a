#pragma once

#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"
#include "common/server/QelUser.h"

namespace quelmarin {

// The cached user file "user.json": the last user's e-mail and, optionally,
// the authentication token, kept between runs of the host in the "cache"
// folder of the installation. It holds a secret, so it is only ever created
// readable and writable by its owner, and the token is never logged or shown.
class QelUserFile {
public:
    QelUserFile() = delete;

    // <folder>cache\user.json, where the folder is the INSTALLATION PATH
    // setting when it names an existing directory, else the product data
    // folder.
    static QelString Path();

    // Writes {"email": ...} (and "authentication_token" with includeToken),
    // indented by two blanks. The new file is written whole beside the old one
    // and renamed over it, so a failed write leaves the old file (and its
    // e-mail) as it was: 14 when it cannot be created, 24 when it cannot be
    // written whole, 16 when the old file cannot be replaced.
    static QelError Write(const QelUser& user, bool includeToken);

    // Fills the user's e-mail (trimmed; only a text with an '@') and token
    // (only one without CR or LF, which could not stand in a header line)
    // from the file. 17 without a file, 3 when it holds no JSON object, 5 when
    // the user has no e-mail afterwards, else 0.
    static QelError Read(QelUser& user);

    // 17 without a file, else the result of deleting it (without asking).
    static QelError Delete();
};

}  // namespace quelmarin
