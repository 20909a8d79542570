// The notice before a document opens, where a recovery file of it that an earlier run left
// holds a newer text than the document.
#pragma once

#include <string>

// When recovery files of the document `name` (code page 852) are newer than it, one message
// that tells where they are and that the document was not saved, then a wait for a key.
// Nothing for a name that is itself a recovery file's.
void tellOfNewerRecoveryFiles(const std::string& name);
