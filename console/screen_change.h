// What the terminal is sent to show a new screen: of a screen that it shows, only what changed,
// when that leaves the terminal as a clear and the whole screen would; the window alone drawn
// anew, when only the window can be made right at the cost of a window; or the clear and the
// whole screen.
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

// Whether screens can be placed in the window row by row: its size is known, it is 80 columns wide
// at least (a narrower one wraps the screen's rows itself) and has fewer rows than a record
// counts. In any other window every screen is sent whole.
bool windowTakesRows(TerminalWindow window);

// Appends to `terminalBytes` what turns the terminal, whose window shows `shown` as the whole
// screen would leave it (with the cursor at its end), into showing `next`, and leaves `writer`
// where that ends: the cursor to the first byte that differs, an erase to the end of the window
// and the rest of `next`. Whatever stands above the window is left as it is, so the scrollback ends
// as the whole screen would leave it wherever it was so before. False, with nothing appended, when
// that would not make the window right, or the scrollback could not follow: the first difference
// lies above the window, the screen gets shorter while rows of the shown one are above the window,
// the two screens would be shown whole from different bytes, or the window does not take rows.
//
// `known` tells what the two are known to have in common, so that less of them is compared.
struct ScreenSame {
    // The first `before` bytes are the same in both.
    std::uint64_t before = 0;
    // The last `atTheEnd` bytes of the one are the last of the other too.
    std::uint64_t atTheEnd = 0;
};
bool appendScreenChange(const ScreenRecord& shown, const ScreenRecord& next, TerminalWindow window,
                        ScreenWriter& writer, std::string& terminalBytes,
                        const ScreenSame& known = {});

// Appends what makes the window show `screen` exactly as the whole screen would leave it, whatever
// it showed before, at the cost of a window: its rows from the top-left corner after an erase of
// the window. The scrollback is left as it was. Only for a window that takes rows.
void appendWindow(const ScreenRecord& screen, TerminalWindow window, ScreenWriter& writer,
                  std::string& terminalBytes);

// As appendWindow, for a window that shows `shown` as the whole screen would leave it: only its
// rows from the first that differs in `next`'s window, nothing when none does.
void appendWindowChange(const ScreenRecord& shown, const ScreenRecord& next, TerminalWindow window,
                        ScreenWriter& writer, std::string& terminalBytes);

// Appends the clear and the whole screen, from wholeScreenStart on.
void appendWholeScreen(const ScreenRecord& screen, ScreenWriter& writer,
                       std::string& terminalBytes);

// Appends the bytes of `screen` from `from` on, after what `writer` wrote. When they are more than
// the whole screen would show, only those go out, from a new row; false then, since what stands
// above them is not what the whole screen would leave.
bool appendScreenBytes(const ScreenRecord& screen, std::uint64_t from, ScreenWriter& writer,
                       std::string& terminalBytes);
