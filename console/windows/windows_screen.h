// std::cout on the Windows console: what the program writes is held back, as its own bytes, and
// put on the console when the program waits, each byte as its code page 852 glyph in UTF-16
// (WriteConsoleW), so that no byte of a text can act on the console whatever code page it was
// left in. Once the program has cleared the screen, the console's buffer is kept as it would be
// after a clear and the whole screen (its last rows, the window at their bottom, the cursor after
// them), but only the rows that differ from what it holds are written (WriteConsoleOutputW), and
// nothing when none does. When standard output is no console (a file, a pipe), bytes pass as the
// program writes them, a clear as a form feed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/text_edit.h"

// Sets the output mode that the screens are written in on the console `output` (a HANDLE), for
// its width now: processed output, and wrapping at the end of a row only on a console narrower
// than the screen.
void setScreenOutputMode(void* output);

// Gives std::cout a buffer of ours that writes to `output` (a HANDLE); `console` says whether it
// is a console screen buffer.
void openWindowsScreen(void* output, bool console);
// Puts everything held back on the screen, ends a row that it began, shows the cursor and gives
// std::cout back.
void closeWindowsScreen();

// Begins a new screen, which replaces the shown one and the console's whole buffer; what is held
// back and not yet written is dropped, since it would be cleared at once.
void clearWindowsScreen();
// keepFromLastScreen and screenTextIs of console.h, for the screen being drawn.
std::uint64_t keepFromLastWindowsScreen(std::uint64_t count);
bool keepEditedWindowsScreen(std::uint64_t drawnCells, const TextEdit* edits, std::size_t count);
bool windowsScreenTextIs(std::string_view text);
// Whether the console's cursor is to show; it changes with the next write.
void showConsoleCursor(bool shown);
// Writes everything held back, with the cursor as asked, before a wait.
void putScreenOnConsole();

// Shows typed code page 852 bytes, and takes the last of them off again for a Backspace.
void echoTypedBytes(std::string_view bytes);
void eraseTypedByte();
// Tells the user that a typed character was refused.
void ringBell();
// Whether the screen can take nothing any more (a closed pipe, a console gone).
bool screenFailed();
