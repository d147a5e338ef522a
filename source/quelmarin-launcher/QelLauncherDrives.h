#pragma once

namespace quelmarin {

// Whether the launcher may work on the drives at all. Every file it reads or
// writes (the installation, its lock, the session, the updater) lies on a
// drive, and the platform may refuse the drives as a whole (on Windows it
// never does). A refusal is then told once, as an error line in the message
// log and in an error dialog, in place of the failures each step would
// report, and nothing else is tried.

// Start-up's first step, before anything reads or writes a drive: true when
// the drives may be used. False when they are refused: the user has been
// told why, and the session is marked as started without them.
bool StartUpMayUseDrives();
// Whether this session's start-up found the drives refused, and so set up
// nothing (no application information, no installation, nothing loaded).
bool StartedWithoutDrives();
// The update command's first step: 0 when it may go on. Else the toolkit
// error it ends with, the user told why in a dialog and nothing else done:
// the drives refused now (the platform is asked again; the refusal in an
// error dialog, as at start-up), or refused at this session's start-up,
// which set nothing up (the user is asked to start Creo again).
int CommandDrivesCheck();

}  // namespace quelmarin
