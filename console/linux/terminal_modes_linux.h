// The controlling terminal's modes: as found, and key mode, which the console keeps for the whole
// run so that nothing typed is changed by the terminal, whenever it was typed.
//
// The functions for the signal handlers only call tcsetattr and write, which are safe there.
#pragma once

// Remembers the modes of the terminal `fd` as found. `cursorFd` is where the cursor is shown
// again on the way out, -1 when output goes to no terminal. False when `fd` is no terminal.
bool takeTerminalModes(int fd, int cursorFd);
// Unechoed bytes as they come: no line editing, no signal keys, no flow control, no
// literal-next, and a carriage return as itself.
void enterKeyMode();
// The modes as found, from the normal flow. Safe to call more than once.
void giveTerminalModesBack();
// Whether the terminal's cursor is hidden now, for the way out.
void noteCursorHidden(bool hidden);

// For signal handlers: the modes as found and the cursor shown, without changing what the normal
// flow remembers, and then key mode again, after the program was stopped and continued.
void restoreTerminalFromSignal();
void reenterTerminalFromSignal();
