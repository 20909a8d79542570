#include "ui/file_menu.h"

#include <algorithm>
#include <array>
#include <iostream>

#include "console/console.h"
#include "document/document_file.h"
#include "ui/program_end.h"
#include "ui/recovered_text.h"
#include "ui/recovery_file.h"
#include "ui/recovery_places.h"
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

// The text goes to a recovery file, and the user is told where, or that it went nowhere.
void keepInRecoveryFile(TextBuffer& buffer, const std::string& name, bool saveFailed) {
    std::string recoveryName;
    const bool written = writeRecoveryFile(buffer, name, recoveryName);
    if (saveFailed || !written) {
        std::cout << SAVE_FAILED;
        endLine();
    }
    if (written) {
        std::cout << TEXT_KEPT_IN << recoveryName;
        endLine();
    }
}

// A yes or no question, asked again after any other answer: true for a yes.
bool askYesOrNo(const char* question, Answer& answer, const TextBuffer& buffer,
                const std::string& name) {
    for (;;) {
        std::cout << question;
        readAnswer(answer, buffer, name);
        switch (answer[0]) {
            case 'T':
            case 't':
                return true;
            case 'N':
            case 'n':
                return false;
            default:
                std::cout << "Zly wybor! Wybierz jeszcze raz!";
                endLine();
        }
    }
}

// A save that fails is told, and the text goes to a recovery file at once: the editor has no
// other way to put it anywhere else. The recovery file is the one of the name saved under, the
// document's own where a recovered text was going back to it. Where the save left the old text
// aside, its file is named too. A file that changed on disk since this run read or wrote it is
// replaced only after a yes. True when the text is under the name saved under.
bool saveAndTell(Answer& answer, TextBuffer& buffer, const std::string& name) {
    const std::string savedAs = nameToSaveUnder(buffer, name);
    const std::string fileSystemName = nameForFileSystem(savedAs);
    if (fileChangedOnDisk(buffer, fileSystemName) &&
        !askYesOrNo(REPLACE_CHANGED, answer, buffer, name)) {
        keepInRecoveryFile(buffer, savedAs, false);
        readKeyOrEnd(buffer, name);
        return false;
    }
    const WriteReport report = saveReporting(buffer, fileSystemName);
    noteFileOnDisk(buffer, fileSystemName);
    if (wholeUnderName(report)) {
        noteTextOnDisk(buffer);
        afterSave(buffer, name, savedAs);
    }
    if (report.result == WriteResult::written) {
        // The copy behind the typing keeps nothing that the file lacks.
        removeRecoveryFile(recoveryNameFor(name), true);
        return true;
    }
    if (report.result == WriteResult::writtenFolderUnsure) {
        std::cout << SAVED_FOLDER_UNSURE;
        endLine();
    } else {
        keepInRecoveryFile(buffer, savedAs, true);
        if (report.result == WriteResult::oldTextAside) {
            std::string shown;
            std::cout << OLD_TEXT_IN
                      << (nameFromFileSystem(report.oldTextCopy, shown) ? shown
                                                                        : report.oldTextCopy);
            endLine();
        }
    }
    readKeyOrEnd(buffer, name);
    return report.result == WriteResult::writtenFolderUnsure;
}

// The question before leaving. True when the editor is to end: after a no, or a yes whose save
// succeeded; false sends the user back to the menu with the text kept. A no is the user's own
// choice to lose the text: the copy behind the typing goes, but a recovery file that the user was
// told of stays.
bool askToSaveBeforeLeaving(Answer& answer, TextBuffer& buffer, const std::string& name) {
    if (!askYesOrNo("Czy chcesz zapisac? (T/N): ", answer, buffer, name)) {
        removeRecoveryFile(recoveryNameFor(name), false);
        return true;
    }
    return saveAndTell(answer, buffer, name);
}

}  // namespace

bool runFileMenu(TextBuffer& buffer, const std::string& name) {
    Answer answer{};
    for (;;) {
        showMenu(name);
        readAnswer(answer, buffer, name);
        switch (answer[0]) {
            case '1':
                saveAndTell(answer, buffer, name);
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
