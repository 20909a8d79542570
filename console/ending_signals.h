// The signals that end, crash, stop and continue the program, as the console handles them.
//
// SIGINT, SIGTERM, SIGHUP and SIGQUIT only note the signal and wake the wait for input: the reads
// then give up and the program ends on its own way, giving the terminal back. A second one while
// the program has not yet ended restores the terminal and ends it as the signal would. A crash
// (SIGSEGV, SIGBUS, SIGFPE, SIGABRT) restores the terminal and goes on with the signal's own
// action. SIGTSTP gives the terminal back before the program stops; SIGCONT takes it again.
// SIGWINCH, a change of the terminal's size, only notes it and wakes the wait.
#pragma once

void installSignalHandlers();
// The dispositions as they were before installSignalHandlers.
void removeSignalHandlers();

// The ending signal that has arrived, 0 while none has.
int endingSignalNumber();
// A descriptor that becomes readable when an ending signal arrives, the program is continued or the
// terminal is resized, for poll; -1 when none.
int signalWakeFd();
// Whether the program was continued since the last call; empties signalWakeFd when it was.
bool takeContinued();
// Whether the terminal was resized since the last call; empties signalWakeFd when it was.
bool takeResized();
