#include "ui/program.h"

#include <iostream>

#include "console/console.h"
#include "ui/editor.h"
#include "ui/program_end.h"
#include "ui/program_version.h"
#include "ui/recovery_places.h"
#include "ui/screen_header.h"

namespace {

void showMainMenu() {
    showHeader();
    std::cout << "Witaj w " << PROGRAM_VERSION
              << "! Co chcesz zrobic?\n"
                 "    1. Zrobic nowy plik\n"
                 "    2. Otworzyc plik\n"
                 "    0. Wyjsc";
    endLine();
}

void tellAndWait(const char* message) {
    std::cout << message;
    endLine();
    readKeyOrEnd();
}

// The argument is in the file system's UTF-8. A name with a character that code page 852 lacks
// could neither be shown nor saved back under the same name, so it is taken as a name that
// cannot be opened.
void openFromCommandLine(const char* argument) {
    std::string name;
    if (!nameFromFileSystem(argument, name)) {
        tellAndWait("Zla nazwa pliku!");
        return;
    }
    runEditor(name, MODE_OPEN);
}

// Only the first byte of the answer decides; an empty answer is a wrong one.
int runMainMenu() {
    for (;;) {
        showMainMenu();
        std::string answer;
        readWordOrEnd(answer);
        switch (answer.empty() ? '\0' : answer[0]) {
            case '1':
                runEditor(askFileName(), MODE_NEW);
                break;
            case '2':
                runEditor(askNameToOpen(), MODE_OPEN);
                break;
            case '0':
                return 0;
            default:
                tellAndWait("Zla odpowiedz!");
        }
    }
}

}  // namespace

std::string askFileName() {
    std::cout << "Podaj nazwe pliku: ";
    std::string word;
    readWordOrEnd(word);
    return word.append(FILE_EXTENSION);
}

std::string askNameToOpen() {
    std::cout << "Podaj nazwe pliku: ";
    std::string word;
    readWordOrEnd(word);
    std::string documentName;
    return isRecoveryFileName(word, documentName) ? word : word.append(FILE_EXTENSION);
}

int runProgram(int argc, const char* const* argv) {
    if (argc == 2) {
        openFromCommandLine(argv[1]);
    }
    return runMainMenu();
}
