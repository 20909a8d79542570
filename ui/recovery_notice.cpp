#include "ui/recovery_notice.h"

#include <iostream>
#include <vector>

#include "console/console.h"
#include "ui/program_end.h"
#include "ui/recovery_places.h"

void tellOfNewerRecoveryFiles(const std::string& name) {
    std::string documentName;
    if (isRecoveryFileName(name, documentName)) {
        return;
    }
    const std::vector<RecoveryFile> files = newerRecoveryFiles(name);
    if (files.empty()) {
        return;
    }
    // The names on rows of their own, so that a long one starts at the left edge.
    std::cout << "Dokument " << name << " nie zostal zapisany: nowszy tekst jest w "
              << (files.size() == 1 ? "pliku" : "plikach");
    for (const RecoveryFile& file : files) {
        std::cout << "\n    " << file.shownName;
    }
    std::cout << "\nAby go odzyskac, otworz ten plik (w menu: 2 i cala nazwa) i zapisz w miejsce\n"
                 "dokumentu.";
    endLine();
    readKeyOrEnd();
}
