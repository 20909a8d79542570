// What one key did to a text that the screen shows, cell by cell, so that the console can take the
// rest of the screen before it as it stands instead of being sent it again.
#pragma once

#include <cstdint>

// A cell put in at `at` (`bytes[0]`; the cells from there on one further), the cell at `at` taken
// out, or the two cells from `at` on given `bytes[0]` and `bytes[1]` (the mark moved by one). The
// bytes are the cells as the text prints them: a line break as a newline.
struct TextEdit {
    enum Kind : unsigned char { INSERTED, ERASED, SWAPPED } kind = INSERTED;
    std::uint64_t at = 0;
    char bytes[2] = {0, 0};
};
