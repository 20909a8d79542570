// Every control sequence that the console sends to a terminal, and nothing else ever is: the bytes
// the program writes go out as one-column glyphs (screen_writer.h).
#pragma once

#include <string>
#include <string_view>

// Cursor to the top-left corner, erase the screen, erase the scrollback: one empty screen with no
// scrollback, as "cls" leaves the console.
constexpr std::string_view CLEAR_SCREEN = "\x1b[H\x1b[2J\x1b[3J";
// Erase from the cursor to the end of the screen. Never sent with the cursor at the window's
// top-left corner: tmux takes that for a clear of the whole window and copies the window into its
// scrollback first (its scroll-on-clear, on by default).
constexpr std::string_view ERASE_BELOW = "\x1b[J";
// Erase from the cursor to the end of its row.
constexpr std::string_view ERASE_RIGHT = "\x1b[K";
// The cursor to the top-left corner of the window.
constexpr std::string_view CURSOR_HOME = "\x1b[H";
// Cancels an escape sequence that a write cut short left the terminal in the middle of.
constexpr std::string_view CANCEL_SEQUENCE = "\x18";
// The terminal's own cursor: hidden while waiting for a key, shown for words and on the way out.
constexpr std::string_view HIDE_CURSOR = "\x1b[?25l";
constexpr std::string_view SHOW_CURSOR = "\x1b[?25h";
// A new row: at a newline, and after the 80th column of a row. With the carriage return, whatever
// the terminal's output modes say.
constexpr std::string_view NEW_ROW = "\r\n";

// Synchronized output (private mode 2026): asked for once, the terminal answers whether it knows
// the mode (DECRQM, answered as ESC [ ? 2026 ; setting $ y); where it does, what comes between the
// begin and the end of an update is shown at once, at the end, so that no state between them is
// ever on the screen.
constexpr std::string_view ASK_SYNCHRONIZED_OUTPUT = "\x1b[?2026$p";
constexpr std::string_view BEGIN_SYNCHRONIZED_UPDATE = "\x1b[?2026h";
constexpr std::string_view END_SYNCHRONIZED_UPDATE = "\x1b[?2026l";
constexpr int SYNCHRONIZED_OUTPUT_MODE = 2026;

// The terminal's bell: for a typed character that cannot be taken, so that no refused key is
// silent.
constexpr std::string_view BELL = "\a";

// The cursor one row up, in its column, and the erasing of the character under the cursor: for
// a Backspace in a typed answer.
constexpr std::string_view CURSOR_UP = "\x1b[A";
constexpr std::string_view ERASE_CHARACTER = "\x1b[X";

// Appends the move of the cursor to `row` and `column` of the window, both counted from 0.
void appendCursorMove(int row, int column, std::string& terminalBytes);
// Appends the move of the cursor to `column` of its row, counted from 0. Unlike a backspace it
// also leaves the last column of a full row, where the cursor waits to wrap.
void appendColumnMove(int column, std::string& terminalBytes);
