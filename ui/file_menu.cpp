#include "ui/file_menu.h"

#include <algorithm>
#include <array>
#include <iostream>

#include "console/console.h"
#include "document/document_file.h"
#include "ui/program_end.h"
#include "ui/recovered_text.h"
#include "ui/recovery_file.h"
#include "ui/screen_header.h"

namespace {

// Every answer of one call is held here: a word of at most 255 bytes and the zero after it.
using Answer = std::array<char, 256>;

void showMenu(const std::string& name) {
    showHeader();
    showFileBanner(name);
    std::cout << "Witam w MENU pliku " << name
              << "! Co chcesz zrobic?\n"
                 "    1. Zapisac\n"
                 "    2. Powrocic do pisania\n"
                 "    0. Wyjsc";
    endLine();
}

// A longer word is cut to its first 255 bytes; only the first one decides anyway. An empty
// answer stores an empty word, so nothing that an earlier read left is acted on again.
void readAnswer(Answer& answer, const TextBuffer& buffer, const std::string& name) {
    std::string word;
    readWordOrEnd(word, buffer, name);
    const std::size_t length = std::min(word.size(), answer.size() - 1);
    std::copy_n(word.begin(), length, answer.begin());
    answer[length] = '\0';
}

// A save that fails is told, and the text goes to a recovery file at once: the editor has no
// other way to put it anywhere else. The recovery file is the one of the name saved under, the
// document's own where a recovered text was going back to it.
bool saveAndTell(TextBuffer& buffer, const std::string& name) {
    const std::string savedAs = nameToSaveUnder(buffer, name);
    if (save(buffer, nameForFileSystem(savedAs))) {
        noteTextOnDisk(buffer);
        afterSave(buffer, name, savedAs);
        return true;
    }
    std::cout << SAVE_FAILED;
    endLine();
    std::string recoveryName;
    if (writeRecoveryFile(buffer, savedAs, recoveryName)) {
        std::cout << TEXT_KEPT_IN << recoveryName;
        endLine();
    }
    readKeyOrEnd(buffer, name);
    return false;
}

// The question before leaving. True when the editor is to end: after a no, or a yes whose save
// succeeded; false sends the user back to the menu with the text kept.
bool askToSaveBeforeLeaving(Answer& answer, TextBuffer& buffer, const std::string& name) {
    for (;;) {
        std::cout << "Czy chcesz zapisac? (T/N): ";
        readAnswer(answer, buffer, name);
        switch (answer[0]) {
            case 'T':
            case 't':
                return saveAndTell(buffer, name);
            case 'N':
            case 'n':
                return true;
            default:
                std::cout << "Zly wybor! Wybierz jeszcze raz!";
                endLine();
        }
    }
}

}  // namespace

bool runFileMenu(TextBuffer& buffer, const std::string& name) {
    Answer answer{};
    for (;;) {
        showMenu(name);
        readAnswer(answer, buffer, name);
        switch (answer[0]) {
            case '1':
                saveAndTell(buffer, name);
                break;
            case '2':
                return false;
            case '0':
                if (askToSaveBeforeLeaving(answer, buffer, name)) {
                    return true;
                }
                break;
            default:
                break;  // '3' too: the menu lists no such answer
        }
    }
}
