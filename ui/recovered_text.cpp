/*
 * Decides where a text opened from a recovery file is saved, and cleans up afterwards. The answers
 * are kept in one map under the name the file was opened by: beginSavesOf clears an entry,
 * nameToSaveUnder fills it on the first save and reuses it on later ones. afterSave takes the name
 * that was chosen and must follow a save that succeeded, since it deletes files.
 */
#include "ui/recovered_text.h"

#include <filesystem>
#include <iostream>
#include <map>
#include <system_error>

#include "base/utf8_path.h"
#include "console/console.h"
#include "ui/program_end.h"
#include "ui/recovery_places.h"

namespace {

// The name that each recovery file open in this run is saved under, once asked.
std::map<std::string, std::string>& answers() {
    static std::map<std::string, std::string> names;
    return names;
}

// The question before the first save; the answer is one word, of which the first byte counts.
std::string askWhereToSave(const TextBuffer& buffer, const std::string& name,
                           const std::string& documentName) {
    for (;;) {
        std::cout << "To plik odzyskany. T zapisze tekst w pliku " << documentName
                  << " i usunie ten plik,\nN zapisze go w tym pliku.\nZapisac w pliku "
                  << documentName << "? (T/N): ";
        std::string answer;
        // An empty answer leaves the word empty, so the switch sees '\0' and the question is put
        // again.
        readWordOrEnd(answer, buffer, name);
        switch (answer.empty() ? '\0' : answer[0]) {
            case 'T':
            case 't':
                return documentName;
            case 'N':
            case 'n':
                return name;
            default:
                std::cout << "Zly wybor! Wybierz jeszcze raz!";
                endLine();
        }
    }
}

}  // namespace

void beginSavesOf(const std::string& name) {
    answers().erase(name);
}

std::string nameToSaveUnder(const TextBuffer& buffer, const std::string& name) {
    std::string documentName;
    if (!isRecoveryFileName(name, documentName)) {
        return name;
    }
    const auto answered = answers().find(name);
    if (answered != answers().end()) {
        return answered->second;
    }
    const std::string savedAs = askWhereToSave(buffer, name, documentName);
    answers()[name] = savedAs;
    return savedAs;
}

void afterSave(const TextBuffer& buffer, const std::string& name, const std::string& savedAs) {
    if (savedAs != name) {
        std::error_code error;
        const std::string recovery = nameForFileSystem(name);
        // Reached only when the answer was T. The error_code overload does not throw: a file that
        // is already gone or cannot be removed gives false, and the notice and the wait for a key
        // are skipped.
        if (std::filesystem::remove(pathOf(recovery), error)) {
            std::cout << "Tekst wrocil do pliku " << savedAs << ", a plik " << name << " usunieto.";
            endLine();
            readKeyOrEnd(buffer, name);
        }
    }
    removeRecoveryFilesHolding(buffer, savedAs);
}
