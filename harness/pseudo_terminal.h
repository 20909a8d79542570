// A program started on a pseudo-terminal of its own, in a session of its own: the terminal is its
// controlling terminal and its standard streams. The end-to-end tests' session and the program
// benchmark both start their programs so.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>

struct TerminalChild {
    pid_t pid = -1;
    int master = -1;
    // Still open in the parent, so that the terminal's modes can be read after the program has
    // ended; while it is open, the program's end is no error on `master`.
    int slave = -1;
    // The terminal's modes before the program ran: it may change them at once.
    termios startModes{};
};

// Opens a pseudo-terminal of `columns` by `rows`, both ends closed on exec, and forks a child that
// calls `exec` on it. `exec` must not return: it ends with _exit when its exec fails. False when
// no terminal or no process could be made; nothing is left open then.
bool startOnTerminal(TerminalChild& child, int columns, int rows,
                     const std::function<void()>& exec);
