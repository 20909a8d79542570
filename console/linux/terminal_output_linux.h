// std::cout on a real console, chosen once when it is opened: on a terminal, the terminal screen
// (terminal_screen_linux.h), which sends the terminal only what changed and never waits for it; to
// a file or pipe, the file sink (file_sink_linux.h), which writes every byte as the program wrote
// it.
#pragma once

// Gives std::cout the stream of the one or the other for `fd`; `terminal` says whether `fd` is a
// terminal.
void openScreenOutput(int fd, bool terminal);
// Puts everything on the terminal or into the file, and gives std::cout back.
void closeScreenOutput();

// Begins a new screen, which is to replace the shown one, window and scrollback; in a file, a
// form feed.
void clearHeldScreen();
// Writes what the program wrote, before a wait: to a terminal, what it takes now of the newest
// screen.
void putScreenOnTerminal();
// Whether the screen can take nothing any more (a closed pipe, a hung-up terminal, a write that an
// ending signal cut short): whoever types on cannot see what happens.
bool screenOutputFailed();
