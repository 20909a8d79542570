#include <iostream>
#include <vector>

#include "console/console.h"
#include "ui/command_line.h"
#include "ui/plain_text.h"
#include "ui/program.h"

namespace {

// Answered without the console: nothing is cleared and the terminal stays as it is.
int answer(const std::string& text) {
    // The flush comes before the test, so a failed write, as to a full disk, shows in the exit
    // status.
    std::cout << text << std::flush;
    return std::cout ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const CommandLine command = readCommandLine(argc, argv);
    switch (command.request) {
        case Request::help:
            return answer(usage());
        case Request::version:
            return answer(versionLine());
        case Request::usageError:
            std::cerr << usageErrorText(command.error) << std::flush;
            return EXIT_USAGE;
        case Request::exportText:
            return exportText(command.document);
        case Request::importText:
            return importText(command.text, command.document);
        case Request::edit:
            break;
    }
    // The program's name and the names, without the "--" that may have ended the options.
    std::vector<const char*> names = {argv[0]};
    for (const std::string& name : command.names) {
        names.push_back(name.c_str());
    }
    openConsole();
    const int status = runProgram(static_cast<int>(names.size()), names.data());
    closeConsole();
    return status;
}
