// The file menu behind Escape: the editor's only way to save and its only way out.
#pragma once

#include <string>

#include "document/text_buffer.h"

// Shows the menu for the editor's `buffer` and file `name` (code page 852) and acts on the
// answers; a save notes in `buffer` that its text is on the disk. True when the editor is to
// end, false when the user goes back to the text.
bool runFileMenu(TextBuffer& buffer, const std::string& name);
