// What the terminal is sent to show a new screen: only what changed, when that leaves the
// terminal's window and its scrollback exactly as a clear and the whole screen would; else the
// clear and the whole screen.
#pragma once

#include <cstdint>
#include <string>

#include "console/screen_record.h"
#include "console/screen_writer.h"

// The terminal's size in rows and columns.
struct TerminalWindow {
    int rows = 0;
    int columns = 0;
};

// Appends to `terminalBytes` what turns the terminal, which shows `shown` in a window of `window`,
// into showing `next`, and leaves `writer` where that ends: the cursor to the first byte that
// differs, an erase to the end of the screen and the rest of `next`. False, with nothing
// appended, when that would not leave what a clear and a full write leave: the first difference
// has scrolled out of the window (or lies where only hashes are kept), the screen gets shorter
// while rows of the shown one are in the scrollback, either screen does not begin cleared, or the
// window is narrower than the screen.
bool appendScreenChange(const ScreenRecord& shown, const ScreenRecord& next, TerminalWindow window,
                        ScreenWriter& writer, std::string& terminalBytes);

// Appends the clear and `screen`: of a long one its last SCREEN_KEPT_LEAST bytes, which are still
// many more rows than a window and a scrollback hold.
void appendWholeScreen(const ScreenRecord& screen, ScreenWriter& writer,
                       std::string& terminalBytes);

// Appends the bytes of `screen` from `from` on, after what `writer` wrote. Of more than
// SCREEN_KEPT_LEAST bytes only the last ones go out, from a new row; false then, since the
// terminal no longer shows the screen as its bytes say.
bool appendScreenBytes(const ScreenRecord& screen, std::uint64_t from, ScreenWriter& writer,
                       std::string& terminalBytes);
