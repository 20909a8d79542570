// Keys and words on a real console.
//
// Keys come from the controlling terminal when there is one, in key mode, decoded from what the
// terminal sends; without one, they are the next bytes of standard input, after the words that
// came before them. Words come from standard input; when that is the same terminal, bytes that
// were read ahead as keys but not taken start the next word's line, so that nothing typed is lost
// or reordered between the two, and they are echoed, since the terminal did not echo them.
#pragma once

#include <string>

// `terminalFd` is the controlling terminal, -1 when there is none.
void openTerminalInput(int terminalFd);
void closeTerminalInput();

int readTerminalKey();
// Whether readTerminalKey would give a key without waiting.
bool terminalKeyWaiting();
bool readTerminalWord(std::string& word);
// No read can give anything again: an input ended for good or an ending signal came.
bool terminalInputEnded();
