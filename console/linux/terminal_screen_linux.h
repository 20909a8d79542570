// The screen on a terminal: what the program writes is collected as its own bytes
// (screen_collector.h), what the terminal is sent is planned from what it holds (screen_plan.h),
// and the bytes go out through a writer that never waits (terminal_writer_linux.h): while the
// terminal has not taken what it was sent, keys go on being read and applied, and once it can take
// more it is sent the newest screen. Nothing here waits: the console's one wait
// (terminal_wait_linux.h) calls goOnWithTerminalScreen when the terminal has room or a step is due.
// Before a typed answer is shown, and at the end, the terminal is made exact first.
//
// Every function does nothing while no terminal screen is open: the program's output is then no
// terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <streambuf>
#include <string>
#include <string_view>

#include "console/text_edit.h"

// The stream that std::cout is to write through, for the terminal `fd`.
std::streambuf& openTerminalScreen(int fd);
// The last bytes, once the terminal is exact or was cut off: the cursor shown and a row of its own
// for what follows. After an ending signal cut a write short, what the terminal has not yet taken
// is dropped and the sequence that the terminal may be in the middle of is ended.
void endTerminalScreen();
// What the terminal did not take of those last bytes (nothing when it took them all), once.
std::string takeClosingUntaken();
// Gives the descriptor back, whatever the terminal has not taken.
void closeTerminalScreen();
bool terminalScreenOpen();

// Asks the terminal, once, whether it shows an update as a whole (synchronized output), so that a
// resync can go from the right screen to the right screen; only where the terminal's answers come
// back as keys to this program. Until it answers that it does, it is taken to show every byte as
// it comes.
void askWhetherUpdatesShowWhole();
// The terminal's answer to a question of one of its modes: `setting` as DECRPM gives it.
void noteTerminalMode(int mode, int setting);

// Begins a new screen, to replace the shown one; what the program writes goes into it.
void clearTerminalScreen();
// The next `count` bytes of the screen being drawn are those of the screen drawn before it at the
// same place (the editor's text before the first cell that changed): as many of them as can be
// told from what that screen keeps are taken from it, and their number returned; the program
// writes on from there. None when the screen so far is not that one's start.
std::uint64_t keepFromLastTerminalScreen(std::uint64_t count);
// The text of the screen being drawn, after the same bytes as the last screen drawn, is the text
// that ended that one (`drawnCells` long) with `edits` applied in turn (their cells counted from
// the text's first): the whole of it is taken from that screen, without the program writing any of
// it, and true; false, with nothing taken, when that screen does not tell it.
bool keepEditedTerminalScreen(std::uint64_t drawnCells, const TextEdit* edits, std::size_t count);
// Whether the screen being drawn is what came before the text given to the last
// keepFromLastTerminalScreen, followed by `text`.
bool terminalScreenTextIs(std::string_view text);
// Whether the terminal's own cursor is to show; it changes with the next screen that is put.
void showCursorOnTerminal(bool shown);
// Rings the terminal's bell with the next screen that is put, once however often it is asked for
// meanwhile.
void ringBell();
// Sends what the terminal takes now of the newest screen, before a wait.
void putTerminalScreen();
// After the program was stopped and continued, or the terminal was resized: the terminal holds
// nothing known, and the screen is sent again whole.
void drawTerminalScreenAgain();

// Typed bytes of an answer, shown on the screen as the program's own; the terminal is exact. The
// next screen after an answer begins with its own clear.
void echoOnTerminal(std::string_view bytes);
// Takes the last typed byte off the screen again; the terminal is exact.
void eraseEchoedByte();

// What the screen waits for while the program waits: room in `writableFd` (-1: none needed), and a
// step due in `dueInMs` (-1: none is due). With `exact`, every step is due at once, the resync's
// too, up to an exact terminal.
struct ScreenWork {
    int writableFd = -1;
    int dueInMs = -1;
};
ScreenWork terminalScreenWork(bool exact);
// Sends what the terminal takes now, and once it has taken everything the next step: the newest
// screen, or a piece of a resync when it is due (every one, with `exact`).
void goOnWithTerminalScreen(bool exact);
// On the way to an exact terminal after an ending signal: the steps go on as long as the terminal
// takes them at once, and once it does not, the screen gives up and sends nothing more.
void giveUpOnTerminalScreen();

// Whether the terminal can take nothing any more (hung up), or the screen gave up on it.
bool terminalScreenFailed();
