#pragma once

#include "common/foundation/QelString.h"

namespace quelmarin {

// The record by which an update knows the user's own link that it set aside,
// across a crash, a kill or a power cut: an application folder that is the
// user's link (to a build kept elsewhere) steps aside for the new build as
// that link, under the update's old name, and only a record made before that
// rename says that the link there is the user's and not one planted since.
// It names the link's own identity (its volume and its number there, which a
// rename within the volume keeps; the volume's number only as the system
// gave it when the record was written) and the text it holds, as a small
// file of UTF-8 text:
//   volume=<decimal>\n
//   number=<decimal>\n
//   target=<the link's text, to the end of the file>
// Paths are Windows paths; where the record lies, and which name it vouches
// for, is the caller's.

// Writes the record of the link at linkPath to a new file at recordPath (the
// name must be free) and puts it on the disk through the handle that wrote
// it; making its entry lasting is the caller's (a flush of its folder).
// False when the link cannot be read or the file cannot be written whole and
// flushed; the file is then removed.
bool WriteLinkRecord(const QelString& recordPath, const QelString& linkPath);

// Whether the record at recordPath vouches for the link at linkPath: a plain
// file (a link at its name is never followed) that reads well and names the
// number and the text of the link that stands at linkPath now, on the
// record's own volume. The volume's number the record names is not
// compared: a restart may number the same volume anew. What the link leads
// to is the caller's to judge.
bool LinkRecordVouchesFor(const QelString& recordPath, const QelString& linkPath);

}  // namespace quelmarin
