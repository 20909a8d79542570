// Saving a text opened from a recovery file: its first save asks whether the text goes back
// under its document's name, where the recovery file is then removed, or stays in the recovery
// file.
#pragma once

#include <string>

#include "document/text_buffer.h"

// Forgets the answer of an earlier editor run on `name`: each run asks anew.
void beginSavesOf(const std::string& name);

// The name that a save of `buffer`, opened as `name` (code page 852), goes to: `name`, but for
// a recovery file, whose first save asks, the document's name when the answer is yes. The answer
// holds for the rest of the run.
std::string nameToSaveUnder(const TextBuffer& buffer, const std::string& name);

// After `buffer` was saved under `savedAs`: the recovery file put back is removed, which is told
// with a wait for a key, and so is every recovery file of that document that holds exactly this
// text.
void afterSave(const TextBuffer& buffer, const std::string& name, const std::string& savedAs);
