#include <iostream>

#include "console/console.h"
#include "ui/command_line.h"
#include "ui/program.h"

int main(int argc, char** argv) {
    // Answered without the console: nothing is cleared and the terminal stays as it is.
    if (const auto answer = commandLineAnswer(argc, argv)) {
        std::cout << *answer << std::flush;
        return std::cout ? 0 : 1;
    }
    openConsole();
    const int status = runProgram(argc, argv);
    closeConsole();
    return status;
}
