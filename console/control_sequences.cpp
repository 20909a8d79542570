/*
 * Formats cursor moves in a stack buffer and appends them, turning positions counted from 0 into
 * the terminal's, counted from 1.
 */
#include "console/control_sequences.h"

#include <charconv>

void appendCursorMove(int row, int column, std::string& terminalBytes) {
    char sequence[32] = "\x1b[";
    // An int takes at most 11 characters, so to_chars always has room.
    char* end = std::to_chars(sequence + 2, sequence + 14, row + 1).ptr;
    *end++ = ';';
    end = std::to_chars(end, end + 12, column + 1).ptr;
    *end++ = 'H';
    terminalBytes.append(sequence, static_cast<std::size_t>(end - sequence));
}

void appendColumnMove(int column, std::string& terminalBytes) {
    char sequence[16] = "\x1b[";
    // Column 79 gives ESC [ 80 G.
    char* end = std::to_chars(sequence + 2, sequence + 14, column + 1).ptr;
    *end++ = 'G';
    terminalBytes.append(sequence, static_cast<std::size_t>(end - sequence));
}
