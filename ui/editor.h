// The editor: one document, drawn anew after every key.
#pragma once

#include <string>

// MODE_OPEN reads the named file first; every other mode starts from an empty document.
constexpr int MODE_NEW = 0;
constexpr int MODE_OPEN = 1;

// Edits the document `name` (code page 852) until the file menu ends the run. Returns at once when
// MODE_OPEN cannot open the file (the document file has then told the user why).
void runEditor(std::string name, int mode);
