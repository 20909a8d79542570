// Helpers shared by the document tests: buffers made from byte strings, with the scratch
// directory, whole files and named cases.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "document/text_buffer.h"
#include "harness/scratch_directory.h"
#include "harness/whole_file.h"
#include "tests/support/named_case.h"

// Replaces the buffer's cells by `cells`, with the mark expected at `cursor`.
void fill(TextBuffer& buffer, const std::string& cells, std::int32_t cursor);
std::string cellsOf(const TextBuffer& buffer);

// The names in `directory`, to show that nothing was left behind.
std::set<std::string> namesIn(const std::filesystem::path& directory);

// The most cells that one call of allocateCells asked for since the last reset; 0 for none.
std::int32_t largestCellRequest();
void resetCellRequests();
// How many blocks of fresh pages the cell arrays were given so far (Linux only).
int pagesMapped();
