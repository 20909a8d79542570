// The start of the program on Windows. The C runtime hands main its arguments in the ANSI code
// page, which cannot spell every name, and without its wildcards expanded; the link puts
// __wrap_main in main's place (--wrap=main), which calls the program's own main with the
// arguments taken from the command line in UTF-16.
#include <windows.h>

#include <string>
#include <vector>

#include "console/windows/program_arguments_windows.h"

extern "C" int __real_main(int argc, char** argv);

extern "C" int __wrap_main(int, char**) {
    std::vector<std::string> arguments = programArguments(GetCommandLineW());
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    return __real_main(static_cast<int>(arguments.size()), argv.data());
}
