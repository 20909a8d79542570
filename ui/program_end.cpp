#include "ui/program_end.h"

#include <cstdlib>
#include <string>

#include "console/console.h"
#include "ui/recovery_file.h"
#include "ui/recovery_keeper.h"
#include "ui/recovery_places.h"

namespace {

// The terminal is given back by now, so nothing shows the name's control bytes as glyphs on the
// way: they are turned into their glyphs here, and cannot act on the terminal.
void tellWhereTheTextWent(bool written, const std::string& recoveryName) {
    writeNotice(written ? std::string(TEXT_KEPT_IN) + textAsShown(recoveryName) + '\n'
                        : std::string(SAVE_FAILED) + '\n');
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
    // The newest text goes into the file that the copies behind the typing went to.
    stopKeepingText();
    // A text that is on the disk under the document's name needs no copy.
    const bool unsaved = document != nullptr && differsFromTextOnDisk(*document);
    std::string recoveryName;
    const bool written =
        unsaved && writeRecoveryFile(*document, recoveryNameFor(name), recoveryName);
    closeConsole();
    if (unsaved) {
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
