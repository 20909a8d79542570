// std::cout on a real console: what the program writes is held back, as its own bytes, and put on
// the terminal in one go when the program waits. A terminal is sent only what changed since the
// screen it shows, when that leaves it exactly as the whole screen would (screen_change.h).
#pragma once

#include <string_view>

// Gives std::cout a buffer of ours that writes to `fd`; `terminal` says whether `fd` is a
// terminal, which then gets glyphs, rows of 80 and control sequences. Otherwise bytes pass as the
// program writes them.
void openScreenOutput(int fd, bool terminal);
// Puts everything held back on the terminal, ends a row that it began, shows its cursor and
// gives std::cout back.
void closeScreenOutput();
bool screenIsTerminal();

// Begins a new screen, which is to replace the shown one, screen and scrollback; on no terminal, a
// form feed. What is held back and not yet written is dropped, since it would be cleared at once.
void clearHeldScreen();
// Whether the terminal's own cursor is to show; it changes with the next write.
void showTerminalCursor(bool shown);
// Writes everything held back, with the cursor as asked, before a wait.
void putScreenOnTerminal();

// Draws what was last put on the terminal again, in full: after the program was stopped and
// continued and the terminal showed other things meanwhile, or the terminal was resized.
void drawScreenAgain();

// Shows typed code page 852 bytes that the terminal did not echo itself. They are no part of a
// screen: the next screen is drawn in full.
void echoTypedBytes(std::string_view bytes);
// Takes the last byte shown by echoTypedBytes off the screen again, for a Backspace.
void eraseTypedByte();
// Rings the terminal's bell with the next write, once however often it is asked for meanwhile. A
// screen that is no terminal gets nothing.
void ringBell();
// Whether the screen can take nothing any more (a closed pipe, a hung-up terminal): whoever
// types on cannot see what happens.
bool screenOutputFailed();
