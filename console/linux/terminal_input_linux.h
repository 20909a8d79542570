// Keys and words on a real console.
//
// Keys come from the controlling terminal when there is one, decoded from what the terminal sends
// in key mode, which it stays in for the whole run; without one, they are the next bytes of
// standard input, after the words that came before them and the line end of the last word. Words
// come from standard input; when that is the same terminal, its answer lines are edited and
// echoed here, from the same bytes as the keys, so that nothing typed is changed, lost or
// reordered between the two, whenever it was typed.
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
