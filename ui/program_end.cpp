#include "ui/program_end.h"

#include <cstdlib>
#include <iostream>

#include "console/console.h"
#include "ui/recovery_file.h"

namespace {

// The terminal is the file system's again by now: the name is shown as it stands on the disk.
void tellWhereTheTextWent(bool written, const std::string& recoveryName) {
    if (written) {
        std::cerr << "Tekst zapisano w pliku " << nameForFileSystem(recoveryName) << '\n';
    } else {
        std::cerr << "Nie udalo sie zapisac pliku!\n";
    }
    std::cerr.flush();
}

int readKeyFor(const TextBuffer* document, const std::string& name) {
    const int key = readKey();
    if (key == INPUT_ENDED) {
        endProgram(document, name);
    }
    return key;
}

bool readWordFor(std::string& word, const TextBuffer* document, const std::string& name) {
    if (readWord(word)) {
        return true;
    }
    if (inputEnded()) {
        endProgram(document, name);
    }
    return false;
}

}  // namespace

void endProgram(const TextBuffer* document, const std::string& name) {
    std::string recoveryName;
    const bool written = document != nullptr && writeRecoveryFile(*document, name, recoveryName);
    closeConsole();
    if (document != nullptr) {
        tellWhereTheTextWent(written, recoveryName);
    }
    const int signal = endingSignal();
    std::exit(signal != 0 ? EXIT_SIGNAL_BASE + signal : EXIT_INPUT_ENDED);
}

int readKeyOrEnd() {
    return readKeyFor(nullptr, std::string());
}

int readKeyOrEnd(const TextBuffer& document, const std::string& name) {
    return readKeyFor(&document, name);
}

bool readWordOrEnd(std::string& word) {
    return readWordFor(word, nullptr, std::string());
}

bool readWordOrEnd(std::string& word, const TextBuffer& document, const std::string& name) {
    return readWordFor(word, &document, name);
}
