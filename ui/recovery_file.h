// The recovery file that keeps an edited document when the program has to end without asking.
#pragma once

#include <string>

#include "document/text_buffer.h"

// What the user is told after a save that failed, and before the name of the recovery file.
inline constexpr const char* SAVE_FAILED = "Nie udalo sie zapisac pliku!";
inline constexpr const char* TEXT_KEPT_IN = "Tekst zapisano w pliku ";

// Writes `document` in the document format to `name` + ".save" (".save.1", ".save.2", ... when
// that exists: it never writes over a file), next to the document or, when that directory takes
// no file, in the current directory. `name` and `recoveryName` are in the console's code page.
// True, with the name of the written file in `recoveryName`, when the document is on the disk.
bool writeRecoveryFile(const TextBuffer& document, const std::string& name,
                       std::string& recoveryName);
