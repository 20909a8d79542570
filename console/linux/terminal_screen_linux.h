// The screen on a terminal: what the program writes is kept, as its own bytes, in the record of
// the screen (screen_record.h), and the terminal is sent what turns the screen it holds into the
// newest one (screen_change.h), without ever waiting for it: while the terminal has not taken what
// it was sent, keys go on being read and applied, and once it can take more it is sent the newest
// screen, as a change from the one it was sent, never the screens in between.
//
// Where only the window can be made right at the cost of a window (a change above it, a screen
// that gets shorter while rows of it are above the window), the window is drawn anew and the
// scrollback is behind; once no new screen has come for a quiet time the screen is sent again
// whole from a clear (a resync), in pieces that each wait for the terminal to take the one before,
// and a new screen meanwhile ends the resync and is sent as a new window. Before a typed answer is
// shown, and at the end, the terminal is made exact first.
//
// Every function does nothing while no terminal screen is open: the program's output is then no
// terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <streambuf>
#include <string_view>

#include "console/text_edit.h"

// The stream that std::cout is to write through, for the terminal `fd`. The screen writes through a
// description of the terminal of its own, which it can make non-blocking without changing the one
// that others share.
std::streambuf& openTerminalScreen(int fd);
// Makes the terminal exact (unless an ending signal came), ends a row that the screen began and
// shows the terminal's cursor. After a write that an ending signal cut short, it drops what the
// terminal has not yet taken and ends whatever sequence the terminal is in the middle of, so that
// what is written next stands on a row of its own.
void closeTerminalScreen();
bool terminalScreenOpen();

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
// Whether the screen being drawn is the one whose bytes are `bytes`: for checking what was taken
// from the last screen against the whole of the same screen.
bool terminalScreenBeingDrawnIs(std::string_view bytes);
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

// Typed bytes of an answer, shown on the screen as the program's own, after the terminal is made
// exact. The next screen after an answer begins with its own clear.
void echoOnTerminal(std::string_view bytes);
// Takes the last typed byte off the screen again.
void eraseEchoedByte();

// Sends everything, the newest screen and the resync, and waits until the terminal has taken it;
// an ending signal cuts it short.
void makeTerminalScreenExact();

// What the screen waits for while the program waits for input: room in `writableFd` (-1: none
// needed), and more to send in `dueInMs` (-1: nothing is due).
struct ScreenWork {
    int writableFd = -1;
    int dueInMs = -1;
};
ScreenWork terminalScreenWork();
// Sends what the terminal takes now and what has become due: the newest screen, or the next piece
// of a resync.
void goOnWithTerminalScreen();

// Whether the terminal can take nothing any more (hung up), or an ending signal cut a write short.
bool terminalScreenFailed();
