#pragma once
// Texts made fit for a log, an output stream or a QelError message. Every
// output of the HTTP layer and of the web-service operations passes through
// RedactAnswer with the secrets of its request.

#include <vector>

#include "common/foundation/QelString.h"

namespace quelmarin {

// The text with every given secret replaced by "[hidden]", in each form in
// which a secret can show in a request, an answer or a transfer's error
// text: as it is, percent-encoded, in base64 and escaped as in a JSON
// string. A text that parses as JSON also loses the string values of
// credential members ("authentication_token", "password", "token", at any
// depth), and secrets are looked for in its decoded strings, so any escaping
// the service chose is covered. A text without any of them comes back
// unchanged.
QelString RedactAnswer(const QelString& text, const std::vector<QelString>& secrets);

// The secrets of an authorization header line ("Authorization: JWT t",
// "Authorization: Basic b64"): its credential and, for Basic, the decoded
// "user:password" and each of its two parts. None for a line without one.
std::vector<QelString> AuthorizationSecrets(const QelString& line);

// The secrets of a proxy address with a user part
// ("http://user:password@host"): the whole address, the user part, the user
// and the password, also percent-decoded, and the Basic credential made of
// them. None for an address without a user part.
std::vector<QelString> ProxySecrets(const QelString& url);

// The string values of credential members of a JSON text (a login body's
// "password"); none when the text is no JSON.
std::vector<QelString> JsonSecrets(const QelString& json);

}  // namespace quelmarin
