// std::cout on a real console: what the program writes is laid out for the screen, held back,
// and put on the terminal in one go when the program waits.
#pragma once

#include <string_view>

// Gives std::cout a buffer of ours that writes to `fd`; `terminal` says whether `fd` is a
// terminal, which then gets glyphs, rows of 80 and control sequences. Otherwise bytes pass as the
// program writes them.
void openScreenOutput(int fd, bool terminal);
// Puts everything held back on the terminal, shows its cursor and gives std::cout back.
void closeScreenOutput();
bool screenIsTerminal();

// Empties the screen and its scrollback; on no terminal, a form feed. What is held back and not
// yet written is dropped, since it would be cleared at once.
void clearHeldScreen();
// Whether the terminal's own cursor is to show; it changes with the next write.
void showTerminalCursor(bool shown);
// Writes everything held back, with the cursor as asked, before a wait.
void putScreenOnTerminal();

// Draws what was last put on the terminal again, after the program was stopped and continued and
// the terminal showed other things meanwhile.
void drawScreenAgain();

// Shows typed code page 852 bytes that the terminal did not echo itself.
void echoTypedBytes(std::string_view bytes);
// The terminal echoed a line's end itself: the next byte goes to the start of a row.
void screenRowEnded();
