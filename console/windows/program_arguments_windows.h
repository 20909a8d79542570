// The program's arguments on Windows, as main is given them: from the command line as Windows
// keeps it (UTF-16), each in the file system's UTF-8 as on Linux, and a pattern with * or ? put
// in place of the names of the files that it matches before the arguments are counted.
#pragma once

#include <string>
#include <vector>

// The arguments of `commandLine`, the program's name first, split by the rules that
// CommandLineToArgvW documents (and without it). A pattern that matches no file stays as it is (and
// opens nothing).
std::vector<std::string> programArguments(const std::wstring& commandLine);
