#pragma once

#include "common/foundation/QelString.h"
#include "common/foundation/QelVersion.h"

namespace quelmarin {

// Which host release the launcher runs in, asked of the host on every call
// (nothing is kept), and the application information start-up records.

// Records the host's arguments, version and build, and the host version, in
// the program-wide state; once per start-up.
void InitializeApplicationInfo(int argc, char** argv, const char* version, const char* build);

// The host's release number; -1 when the host reports none (below 29).
int GetHostReleaseNumber();
// The host's major version from its release number (0 for releases the
// launcher does not know).
int GetCreoMajorVersion();
// "Creo <major>.0", or empty for major 0.
QelString GetHostVersionText();
// The host's date code (M180, or a dotted version on later releases); empty
// when the host does not give it.
QelString GetHostDateCode();
// The host version: the date code with the major version in front ("2 M180"),
// or the date code alone from major 5 on ("5.0.2.0").
QelVersion GetHostVersion();

// The same rules on given values.
int CreoMajorVersionOf(int releaseNumber);
QelString HostVersionTextOf(int major);
QelVersion HostVersionOf(int major, const QelString& dateCode);
// The update storage's product word: the first word of the host version
// text, lower-cased ("creo"); empty for an empty text.
QelString ProductWordOf(const QelString& hostVersionText);
// The product word of the running host.
QelString GetProductWord();

}  // namespace quelmarin
