// Lays the program's bytes out on the terminal as an 80-column console shows them.
//
// Every byte takes one column and shows as its code page 852 glyph (in the terminal's character
// set, see glyphOf), the controls included, so no byte that the program writes can reach the
// terminal as a control. Only the newline breaks a row, and a row is broken after its 80th column
// whatever the terminal's width: the console moves to the next row as soon as a row is full, so a
// newline right after a full row leaves an empty row, as it does there.
#pragma once

#include <string>
#include <string_view>

struct ScreenWriter {
    // Columns filled on the current row, 0 to SCREEN_WIDTH.
    int column = 0;
};

// Appends to `terminalBytes` what the terminal must be sent to show `bytes`.
void layOutBytes(ScreenWriter& writer, std::string_view bytes, std::string& terminalBytes);
