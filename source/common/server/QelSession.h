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
// user replaces the given user and its organization the given organization.
// The file is rewritten without the token only when the service refused the
// token (HTTP 401 or 403) or answered with success but without a user; when
// no answer came (offline, time-out) or any other status, the file is left
// exactly as it is. Unless confirmed, the given user keeps the file's e-mail
// and token for this run. Pass the program-wide current user, whose token the
// request sends. Always 0: the start-up goes on whatever happened.
QelError RestoreSession(QelUser& user, QelOrganization& organization);

// Asks the web service for the current user (GET "me"). When the answer
// holds a user with an id, it replaces the given user, carrying the token
// that was sent, and its organization (when it has one) the given
// organization. 24 when the answer is no JSON object (also when the service
// cannot be reached); otherwise 0, also when the answer held no user.
QelError RefreshSession(QelUser& user, QelOrganization& organization);

// GET "me" with the current user's token; the performed message.
QelAppServerHttpMessage RequestMe();

// Logs the program-wide current user in with the e-mail and password set on
// it (QelUser::SetCredentials). Its old token is dropped first, whatever the
// outcome. On 0 the current user is the service's user with its new token
// (the password is no longer held) and its organization the current one.
// 3 without e-mail or password; 5 for an empty answer (no connection) or one
// that is no JSON object; 6 without a user in the answer; 12 when the
// account must reset its password and 15 when it is deactivated (both leave
// the rest of the session as it was); 6 when the user carries no token, or
// no organization (the current user is already replaced then). Failure
// messages are addressed to the user.
QelError Login();

// POST "sessions" with {"email", "password"}, no token, a 30-second limit and
// a body kept out of every log; the performed message. Nothing is sent for an
// empty e-mail or password. An unsupported protocol is reported in a box.
QelAppServerHttpMessage RequestLogin(const QelString& email, const QelString& password);

// After a login: the settings from the web service and the usage-analytics
// identification and "Loged In" event. Always 0.
QelError PostLoginSteps();

// Ends the session on the web service (the answer does not matter) and in
// the program-wide state (ResetSessionGlobals). The cached user file stays
// as it is. Always 0.
QelError Logout();

// DELETE "sessions" with the current user's token; the performed message.
QelAppServerHttpMessage RequestLogout();

// Forgets the current user (the e-mail survives, for the next login) and
// organization, and frees the server data caches of the session. Always 0.
QelError ResetSessionGlobals();

}  // namespace quelmarin
