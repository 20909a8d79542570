// The console services that the rest of the program stands on: keystrokes, words typed in
// answer to a prompt, clearing the screen and the line end.
//
// The program thinks in a single-byte console: every byte it writes or reads is one character of
// code page 852, one column wide, and the screen is 80 columns that wrap. Everything that makes a
// Linux terminal or the Windows console look like that console (their modes, escape sequences,
// character sets, signals and console events) stays behind this header.
//
// The screen is std::cout. Everything the program writes there goes through the console, which
// holds it back until the program waits for a key or a word and then puts it on the terminal.
//
// Three libraries implement this header: the terminal console (linux/), which the program links
// on Linux, the Windows console (windows/), which it links on Windows, and the in-memory console
// of the in-process tests (memory_console.h), which keeps the screen in memory and takes keys and
// words from strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "console/console_constants.h"
#include "console/text_edit.h"

// Takes over the terminal (when there is one) and std::cout. Called once, at the start. (The
// in-memory console is opened with openMemoryConsole instead; these two do nothing there.)
void openConsole();
// Gives the terminal back exactly as openConsole found it, after putting all pending output on
// it. Safe to call more than once.
void closeConsole();
// Writes `text` on standard error once the console is closed, as a notice for the user that starts
// on a row of its own: what the terminal did not take of the console's last bytes (a terminal
// stopped, as Ctrl-S stops it, takes nothing) goes in front of it, since the notice waits for the
// terminal anyway.
void writeNotice(std::string_view text);

// One keystroke, unechoed, without waiting for Enter: 0 to 255, or INPUT_ENDED. A character
// typed or pasted on a terminal or a console gives the bytes that it becomes in the text
// (text_characters.h), one a call, and never acts as a key: one that cannot be kept, or whose
// byte is Escape, Backspace or Enter, gives nothing and rings the bell. Keys from a script on
// standard input are its bytes as they are.
int readKey();
// True when readKey has a whole key to give at once, typed ahead or pasted: a screen drawn now
// would be cleared again before anyone could see it. False on the in-memory console and when
// keys come from standard input, where every screen is drawn.
bool keyWaiting();

// One whitespace-delimited word from standard input, in code page 852. Leading whitespace is
// skipped; the byte that ends the word stays for the next read, but a line end there is no key
// when keys come from standard input too. On a terminal the console edits and echoes the answer
// itself (Backspace, Enter, Ctrl-D; Ctrl-C ends the program as SIGINT). Returns false, and leaves
// `word` as it was, when no word came: the input ended (see inputEnded), or the user ended this one
// answer with Ctrl-D on a terminal.
bool readWord(std::string& word);

// True once the input has ended for good or a terminating signal has arrived: no read will give
// anything again.
bool inputEnded();
// The signal that ended the input (SIGHUP, SIGINT, SIGTERM, SIGUSR1, ...: any whose default
// action ends a program without meaning a crash, Ctrl-C at a prompt as SIGINT), or 0 when it
// simply ran out or the screen could show nothing any more.
int endingSignal();

// Empties the screen; what follows is written from the top-left corner.
void clearScreen();
// The next `count` bytes of the screen being drawn would be the same as those of the screen drawn
// before it, at the same place (after the same bytes so far): the console takes as many of them as
// it can from the screen it holds, and returns how many; the caller writes the rest. None where
// every byte is written (a file, a pipe, the in-memory console).
std::uint64_t keepFromLastScreen(std::uint64_t count);
// The text of the screen being drawn, after the same bytes so far as the screen drawn before it, is
// the text that ended that screen (`drawnCells` long) with `edits` (text_edit.h) applied in turn,
// their cells counted from the text's first: the console takes all of it from the screen it holds,
// and true; the caller writes nothing of the text. False, with nothing taken, where it cannot (that
// screen did not end with that text), and where every byte is written.
bool keepEditedScreen(std::uint64_t drawnCells, const TextEdit* edits, std::size_t count);
// Whether the screen drawn so far is what was drawn before the bytes given to the last
// keepFromLastScreen or keepEditedScreen, followed by `text`; always where every byte is written.
// For checking what they took against the whole text.
bool screenTextIs(std::string_view text);
// A newline, then a flush of std::cout.
void endLine();

// Starts `work` on a thread of its own beside the one that reads keys: the console's signals and
// events never come to it, so that they find the program where it waits for a key. False, with
// `work` not run, where no thread can be had. The caller joins it.
bool startQuietThread(std::thread& thread, std::function<void()> work);

// Document names inside the program are code page 852; the file system speaks UTF-8.
std::string nameForFileSystem(const std::string& name);
// False when the UTF-8 name has a character that code page 852 lacks; `name` is then untouched.
bool nameFromFileSystem(const std::string& fileSystemName, std::string& name);
// What the terminal is sent to show `text` (code page 852), for a text written past the console
// (standard error): every byte as its glyph, so that no control byte can act on the terminal.
std::string textAsShown(std::string_view text);
