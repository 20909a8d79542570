// The in-memory console, for in-process tests: the library that implements console.h with the
// screen kept in memory, and these functions of its own.
#pragma once

#include <string>

// Keys come from `keys`, words from `words`, and std::cout is collected in memory, with a form
// feed (12) for each clearScreen. When a source runs out, its reads end as at the end of input.
void openMemoryConsole(const std::string& keys, const std::string& words);
// Everything written since openMemoryConsole or the last call.
std::string takeMemoryOutput();
// Gives std::cout back; the next openMemoryConsole starts afresh.
void closeMemoryConsole();
