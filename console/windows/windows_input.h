// Keys and words on the Windows console.
//
// Keys come from the console's input when there is a console, one key event at a time as
// ReadConsoleInputW gives them (windows_keys.h), with processed input off so that Ctrl-C and the
// other control keys are keys; without a console they are the next bytes of standard input,
// after the words that came before them and the line end of the last word. Words come from
// standard input; when that is the console, its answer lines are edited and echoed here, from the
// same key events as the keys, so that nothing typed is changed, lost or reordered between the
// two, whenever it was typed.
#pragma once

#include <string>

// `keyInput` is the console's input (a HANDLE), null when there is none; `wordsFromKeys` says
// whether standard input is that console.
void openWindowsInput(void* keyInput, bool wordsFromKeys);
void closeWindowsInput();

int readWindowsKey();
// Whether readWindowsKey would give a key without waiting.
bool windowsKeyWaiting();
bool readWindowsWord(std::string& word);
// No read can give anything again: an input ended for good, an ending came, or the screen failed.
bool windowsInputEnded();
