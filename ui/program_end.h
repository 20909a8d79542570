// Reading the keyboard and standard input when the answer may be that nothing can come any more,
// and the end of the program that follows then.
//
// Once the input has ended for good, or a terminating signal has arrived, no read gives anything
// again, so the program cannot go on. It then ends here, from wherever the read was: an editor
// run that holds a document hands it over, and the document is written to a recovery file first.
#pragma once

#include <string>

#include "document/text_buffer.h"

// The exit status at the end of the input. A terminating signal ends the program with 128 and the
// signal's number, as a shell reports a program killed by that signal.
constexpr int EXIT_INPUT_ENDED = 1;
constexpr int EXIT_SIGNAL_BASE = 128;

// Writes `document` (when not null, and when its text is not on the disk under its name) to its
// recovery file, gives the terminal back, tells on standard error on a row of its own where the
// text went, and ends the program.
[[noreturn]] void endProgram(const TextBuffer* document, const std::string& name);

// readKey, but ending the program when no key can come; `document` and `name` are the open
// editor run's, when there is one.
int readKeyOrEnd();
int readKeyOrEnd(const TextBuffer& document, const std::string& name);

// readWord, but ending the program when no word can come. False only for an empty answer (a
// Ctrl-D on a terminal), with `word` as it was.
bool readWordOrEnd(std::string& word);
bool readWordOrEnd(std::string& word, const TextBuffer& document, const std::string& name);
