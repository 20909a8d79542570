// The recovery file kept a few seconds behind the typing. While an editor run's text differs from
// what is on the disk, a thread of its own writes it to the document's recovery file once the user
// has paused, and now and then during long typing, so that an ending that the program is never
// told of (a kill, a crash of the system, a power cut) loses only the last seconds of work.
//
// The editor's thread never waits for a copy: it hands the thread a snapshot that shares the text's
// cells (takeSnapshot), and the copy goes through the same safe steps as a save.
#pragma once

#include <string>

#include "document/text_buffer.h"

// Begins keeping the text of an editor run on the document `name`, in the recovery file of
// recoveryNameFor(name).
void startKeepingText(const std::string& name);
// The text is about to change: a snapshot that waits to be copied lets go of its cells, so that
// the change need not copy them.
void withdrawText();
// After a key: the text as it is now is the one to copy; `changed` when the key changed the text
// or moved the mark, which puts off a copy until the user pauses.
void offerText(const TextBuffer& buffer, bool changed);
// Ends the keeping; a copy being written is finished first. Nothing when none runs.
void stopKeepingText();
