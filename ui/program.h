// The program: a document named on the command line, then the main menu until the user leaves.
#pragma once

#include <string>
#include <string_view>

// Appended to every name typed at the prompt.
inline constexpr std::string_view FILE_EXTENSION = ".qzn";

// Asks for a file name on standard input and returns it with FILE_EXTENSION appended.
std::string askFileName();

// askFileName for a document to open, but a name that ends as a recovery file's (".qzn.save",
// ".qzn.save.1", ...) is taken as it is, so that a recovery file opens by the name it was told by.
std::string askNameToOpen();

// The body of main, on an open console. One argument (argc 2) is a document, opened at once
// exactly as named; then the main menu runs until the answer "0", and the result is 0.
int runProgram(int argc, const char* const* argv);
