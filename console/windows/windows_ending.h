// The ways the Windows console asks the program to end: Ctrl-Break, the console window closed,
// the user logging off, the system shutting down (and Ctrl-C, where the console sends it as an
// event). Each only notes why and wakes the reader; the reads then give up and the program ends
// its own way on its main thread, keeping the text and giving the console back, while the
// handler holds the console's end back for the time Windows allows. The first one decides.
//
// The numbers are those of the signals that a Linux terminal sends for the same: the exit status
// is 128 and the number, as there.
#pragma once

// Ctrl-C at a prompt, and Ctrl-C as an event: SIGINT.
constexpr int ENDED_BY_INTERRUPT = 2;
// The window closed or the user logging off: SIGHUP, as for a terminal that goes away.
constexpr int ENDED_BY_HANGUP = 1;
// Ctrl-Break: SIGQUIT, as Ctrl-\ is on a terminal.
constexpr int ENDED_BY_BREAK = 3;
// The system shutting down: SIGTERM.
constexpr int ENDED_BY_SHUTDOWN = 15;

// Installs the console control handler; the calling thread is the one whose blocking reads an
// ending cuts short.
void installEndingHandler();
void removeEndingHandler();

// Why the program is to end, 0 while nothing asked it to.
int endingNumber();
// Notes an ending from the program's own flow (Ctrl-C typed at a prompt); the first one decides.
void noteEnding(int number);
// Around a blocking read of a pipe or a file, which no event wakes: an ending cancels it whenever
// it comes from enterCancellableRead on, since the cancel is repeated until leaveCancellableRead.
// False, with no read to make, when an ending has come already.
bool enterCancellableRead();
void leaveCancellableRead();
// An event that is set when an ending comes, for the reader to wait on beside its input; null
// when none could be made.
void* endingEvent();
