// The console's one wait on Linux: for input, for the signal wake and for the terminal's room, in
// one poll. It takes the wake (a resize, a continue) and hands the terminal screen its steps as
// they fall due, the input and the screen side by side; nothing else waits or takes the wake.
#pragma once

// ENDED: no read can give anything any more (an ending signal came, or the screen failed).
enum class Waited { READABLE, TIMED_OUT, ENDED };

// Waits up to `timeoutMs` (forever when negative) for `fd` to have input or to hang up; meanwhile
// the screen is sent as the terminal takes it, and a resync when it is due. Input comes first: a
// key that is there is read before the screen goes on.
Waited waitForInput(int fd, int timeoutMs);

// Sends everything, the newest screen and the resync, and waits until the terminal has taken it.
// An ending signal cuts it short: what the terminal does not take at once is given up.
void makeTerminalScreenExact();

// Makes the terminal exact, shows its cursor, puts whatever follows on a row of its own and gives
// the terminal's descriptor back.
void closeTerminalScreenWhenExact();
