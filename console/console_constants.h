// The constants of the console that its callers and its own parts share: the screen's width, the
// key codes that readKey gives and what it gives once no key can come. The facade (console.h)
// includes this header for the rest of the program; the console's own files include it alone, so
// that none of them depends on the facade that stands above them.
#pragma once

constexpr int SCREEN_WIDTH = 80;

// Key codes, as readKey gives them. A key of two codes (an arrow, Delete, ...) gives KEY_EXTENDED
// and then its second code at the next call.
constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_ENTER = 13;
constexpr int KEY_ESCAPE = 27;
constexpr int KEY_EXTENDED = 0xE0;
constexpr int KEY_UP = 72;
constexpr int KEY_LEFT = 75;
constexpr int KEY_RIGHT = 77;
constexpr int KEY_DOWN = 80;
constexpr int KEY_HOME = 71;
constexpr int KEY_END = 79;
constexpr int KEY_PAGE_UP = 73;
constexpr int KEY_PAGE_DOWN = 81;
constexpr int KEY_INSERT = 82;
constexpr int KEY_DELETE = 83;
// The second code of a typed 'Ó', whose code page 852 byte is KEY_EXTENDED itself.
constexpr int KEY_EXTENDED_SELF = 0xE0;

// The control keys that a console handles itself in an answer that it edits: Ctrl-D ends the
// answer as it stands, the others act as the signals SIGINT, SIGQUIT and SIGTSTP.
constexpr int KEY_CTRL_C = 3;
constexpr int KEY_CTRL_D = 4;
constexpr int KEY_CTRL_Z = 26;
constexpr int KEY_CTRL_BACKSLASH = 28;

// What readKey gives once no key can come any more: the input has ended for good, or a signal
// asked the program to end (see endingSignal).
constexpr int INPUT_ENDED = -1;
