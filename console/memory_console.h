// The in-memory console that in-process tests drive: keys and words from strings, the screen
// collected in a string.
#pragma once

#include <string>

// Whether openMemoryConsole is in force; the console's functions then act on memory alone.
bool memoryConsoleOpen();
int readMemoryKey();
bool readMemoryWord(std::string& word);
bool memoryInputEnded();
