// The document file: the cell count and the cursor index in decimal, each followed by a space,
// then one byte per cell.
#pragma once

#include <string>

#include "document/text_buffer.h"

constexpr unsigned char SPACE_CODE = 0xC7;
constexpr unsigned char LINE_BREAK_CODE = 0xFF;

// Writes `buffer` to the file `name`, replacing it only once the whole document is safely on the
// disk. True when it is; on false the file holds what it held before.
bool save(const TextBuffer& buffer, const std::string& name);

// Reads the file `name` into `buffer`. On a file that cannot be opened or is not a document, tells
// the user, waits for a key and returns false with `buffer` untouched.
bool load(TextBuffer& buffer, const std::string& name);

// Writes `buffer` to `name` only when no file of that name exists yet, never over one. True when
// the whole document is on the disk; on false nothing is left behind.
bool saveAsNewFile(const TextBuffer& buffer, const std::string& name);
