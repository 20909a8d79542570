// The notice at the open of a document that a write in place, stopped by a crash or a failure,
// left a copy of its old text for.
#pragma once

#include <string>

// Tells each file that holds an old text of the document `name` (code page 852), and waits for a
// key; does nothing where there is none.
void tellOfOldTexts(const std::string& name);
