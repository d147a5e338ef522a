#pragma once

#include <string>

namespace quelmarin {
namespace platform {

// ---- Once in a process --------------------------------------------------------
// Whether something is done for the first time in this process, whatever
// copies of this layer the process holds: a host program and the libraries it
// loads may each carry one, with statics of their own (the host simulator
// keeps its copy hidden beside the launcher's). So each claim is also made
// with the system, under a name only this process can hold while it lives:
// an abstract local socket named by the text's hash, the process's id, its
// start time and its process-id namespace. The socket is closed only when the
// process ends (and on exec, when the new program starts afresh); its
// descriptor is moved high, out of the way of the numbers the program hands
// out. Each copy claims at most kMostClaims texts so; past that, and when the
// system does not let the claim be made, the copy's own answer stands.

// True the first time a copy of this layer in this process claims the text.
bool FirstClaimInProcess(const std::string& text);

}  // namespace platform
}  // namespace quelmarin
