#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

namespace quelmarin {
namespace platform {

// Opening a file for its bytes (POSIX paths, links followed), never waiting
// on what is not a file: a FIFO is not held until its other end opens. What
// is refused fails at once with errno EACCES (EISDIR for a folder opened for
// writing), which the layer reports as ERROR_ACCESS_DENIED, as Windows
// refuses a file it cannot open. A file created here gets the mode given
// (0666 unless said) less the umask. The descriptor is close-on-exec from
// its opening (WinProcess.h).

// Only a regular file, whatever open(2)'s flags: the descriptor, or -1 with
// errno set.
int OpenRegularFile(const std::string& posixPath, int flags, mode_t mode = 0666);
// A C stream in an fopen mode: "r", "w" or "a", each with '+' and 'x' (no
// existing file) where wanted; other letters are ignored. A stream that
// reads opens only a regular file; one that only writes may also open a
// device (written like a file: /dev/full is a full disk), never a FIFO or a
// socket, and never a folder. Null with errno set.
std::FILE* OpenFileStream(const std::string& posixPath, const char* mode);
// Adds what is left to read of an open descriptor to bytes, and closes it;
// false when a read fails (bytes then hold what came before).
bool ReadToEndAndClose(int descriptor, std::string& bytes);

}  // namespace platform
}  // namespace quelmarin
