#pragma once

#include "common/foundation/QelError.h"
#include "common/server/QelAppServerHttpMessage.h"
#include "common/server/QelOrganization.h"
#include "common/server/QelUser.h"

namespace quelmarin {

// The account session with the web service. Its state is the program-wide
// current user (with the token that authorises every request) and the
// current organization.

// Restores the last session at start-up from the cached user file: the user
// gets the file's e-mail (with an empty password) and token and, when the file
// holds both, the web service is asked who that token belongs to. A confirmed
// user replaces the given user and its organization the given organization;
// otherwise the file is rewritten without the token, while the given user
// keeps the file's e-mail and token for this run. Pass the program-wide
// current user, whose token the request sends. Always 0: the start-up goes
// on whatever happened.
QelError RestoreSession(QelUser& user, QelOrganization& organization);

// Asks the web service for the current user (GET "me"). When the answer
// holds a user with an id, it replaces the given user, carrying the token
// that was sent, and its organization (when it has one) the given
// organization. 24 when the answer is no JSON object (also when the service
// cannot be reached); otherwise 0, also when the answer held no user.
QelError RefreshSession(QelUser& user, QelOrganization& organization);

// GET "me" with the current user's token; the performed message.
QelAppServerHttpMessage RequestMe();

}  // namespace quelmarin
