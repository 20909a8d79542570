// The document file: the cell count and the cursor index in decimal, each followed by a space,
// then one byte per cell.
#pragma once

#include <string>

#include "base/document_codes.h"
#include "document/file_system.h"
#include "document/text_buffer.h"

// Writes `buffer` to the file `name`, never over a file that the user may not write. The old text
// stays until the new one is on the disk: a new file takes the name only when complete, and a
// file written in place (one with more names than one, an owner that the user cannot give a file,
// or in a directory that takes no new file) has a copy of its old text on the disk meanwhile, or
// is not written. True when the whole document is on the disk; saveReporting tells the rest.
bool save(const TextBuffer& buffer, const std::string& name);
WriteReport saveReporting(const TextBuffer& buffer, const std::string& name);

enum class LoadResult { loaded, notOpened, notADocument };

// Reads the file `name` into `buffer`, telling nobody anything; `buffer` is untouched unless the
// result is `loaded`.
LoadResult readDocumentFile(TextBuffer& buffer, const std::string& name);

// Reads the file `name` into `buffer`. On a file that cannot be opened or is not a document, tells
// the user, waits for a key and returns false with `buffer` untouched.
bool load(TextBuffer& buffer, const std::string& name);

// Writes `buffer` to `name` only when no file of that name exists yet, never over one, readable
// as `access` says. True when the whole document is on the disk; on false nothing is left behind,
// but where only the directory did not confirm the new name (saveAsNewFileReporting tells that).
bool saveAsNewFile(const TextBuffer& buffer, const std::string& name,
                   const NewFileAccess& access = NewFileAccess{});
WriteReport saveAsNewFileReporting(const TextBuffer& buffer, const std::string& name,
                                   const NewFileAccess& access = NewFileAccess{});
