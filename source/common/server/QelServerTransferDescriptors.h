#pragma once

#include <curl/curl.h>

// ----- The descriptors of a transfer ------------------------------------------
// No program that another thread of the host starts while a transfer runs
// receives a descriptor of it: each one the transfer opens is close-on-exec
// from its making, never made so afterwards (a thread that forks in between
// would hand it on).
// - The connections' sockets: libcurl lets the caller open them, and they are
//   opened with SOCK_CLOEXEC.
// - The authorities the transfer trusts, read here through a close-on-exec
//   descriptor and handed to libcurl as bytes, at each transfer (another
//   process may change the files). A server is checked against the build's
//   bundle (QEL_CA_BUNDLE), else the system's; a proxy always against the
//   system's, as the system trusts it (a company's TLS-inspecting proxy):
//   the build's bundle is for the update servers. The system's is libcurl's
//   own default bundle. The TLS library would open a file without
//   close-on-exec, and a folder of authorities one file at a time while it
//   verifies a peer; so no folder is used, only the bundles. A bundle that
//   cannot be read here is left to libcurl as before, which reads what it
//   can itself or fails the transfer as it always has.
// - libcurl's own pair of sockets that lets another thread wake a waiting
//   transfer: this libcurl makes it, without close-on-exec, for every
//   transfer that curl_easy_perform runs, and keeps it open for the whole
//   transfer. A transfer here runs instead through a multi handle of its
//   own, made on a short-lived thread of its own on which a system-call
//   filter makes socketpair(2) fail: libcurl then goes without the pair
//   (nothing here wakes a transfer), and runs the transfer as
//   curl_easy_perform does. Where the system cannot refuse the call on one
//   thread alone, the handle is made with the pair, as libcurl makes it; so
//   it is where the process already runs under a filter (as a sandbox may
//   run a host), or where that cannot be told: some such filters kill the
//   process that installs another one.
// Left as libcurl makes it: the pair of sockets of its resolver thread,
// made without close-on-exec while a host name (not an address) is looked
// up; libcurl offers no way to open it.

namespace quelmarin {

// Has libcurl open the transfer's sockets close-on-exec and trust the
// authorities as bytes read here. Call before the transfer, after any
// other option that names authorities.
void OpenTransferDescriptorsCloseOnExec(CURL* curl);

// Runs the transfer as curl_easy_perform does, its result included, through
// a multi handle without the wakeup pair (above).
CURLcode PerformTransfer(CURL* curl);

}  // namespace quelmarin
