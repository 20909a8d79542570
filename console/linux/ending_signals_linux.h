// The signals that end, crash, stop and continue the program, as the console handles them.
//
// Every signal whose default action ends the program and that does not mean a crash (SIGHUP,
// SIGINT, SIGTERM, SIGQUIT, SIGUSR1, SIGALRM, the real-time signals, ...) only notes the signal
// and wakes the wait for input: the reads then give up and the program ends its own way, keeping
// the text and giving the terminal back. The first such signal decides; those that follow change
// nothing, so that the two hangups of a closed terminal (the shell's and the kernel's) cannot cut
// the ending short. A program that hangs for good still ends with SIGKILL. A crash (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT) restores the terminal and goes on with the signal's own
// action. SIGTSTP gives the terminal back before the program stops; SIGCONT takes it again.
// SIGWINCH, a change of the terminal's size, only notes it and wakes the wait.
#pragma once

void installSignalHandlers();
// The dispositions as they were before installSignalHandlers; once an ending signal has come,
// the ending signals stay noted only, since the program is on its way out.
void removeSignalHandlers();

// The ending signal that has arrived, 0 while none has.
int endingSignalNumber();
// A signal key typed while the terminal sends no signals itself (Ctrl-C at a prompt): acts as
// the signal would have, unless whoever started the program ignores it. True when it ends the
// program.
bool actOnSignalKey(int signal);
// A descriptor that becomes readable when an ending signal arrives, the program is continued or the
// terminal is resized, for poll; -1 when none.
int signalWakeFd();
// Whether the program was continued since the last call; empties signalWakeFd when it was.
bool takeContinued();
// Whether the terminal was resized since the last call; empties signalWakeFd when it was.
bool takeResized();
