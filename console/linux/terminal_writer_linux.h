// The terminal's descriptor as the screen writes it: never waiting, the bytes that the terminal
// has not taken yet kept in order for the next write; and the terminal's window.
#pragma once

#include <cstddef>
#include <string>

#include "console/screen_change.h"

struct TerminalWriter {
    int fd = -1;
    // The descriptor's status flags as found, when the writer had to make the shared description
    // non-blocking itself; -1 when it writes through one of its own.
    int foundFlags = -1;
    // The bytes for the terminal, of which it has taken those before `taken`.
    std::string pending;
    std::size_t taken = 0;
    // A write failed for good, or the screen gave up on the terminal: nothing more goes out.
    bool broken = false;
};

// Writes to the terminal `fd` through a description of its own, which it can make non-blocking
// without changing the one that others share: /dev/tty when that is the same terminal, else the
// terminal opened again by its descriptor; else through `fd` itself, made non-blocking until
// closeTerminalWriter.
void openTerminalWriter(TerminalWriter& writer, int fd);
void closeTerminalWriter(TerminalWriter& writer);

// Writes what the terminal takes now. True once it has taken everything.
bool writeWhatTerminalTakes(TerminalWriter& writer);
// Whether bytes wait for the terminal to take them.
bool terminalHasUntaken(const TerminalWriter& writer);
// Drops what the terminal has not taken yet, also from the terminal's own queue: bytes of a screen
// that nobody will see finished.
void dropUntaken(TerminalWriter& writer);

// The terminal's window; rows and columns 0 when its size is unknown.
TerminalWindow terminalWindow(const TerminalWriter& writer);
