/*
 * Looks up a document's old-text copies by its file system name and prints one line for each.
 */
#include "ui/old_text_notice.h"

#include <iostream>
#include <vector>

#include "console/console.h"
#include "document/file_system.h"
#include "ui/program_end.h"
#include "ui/recovery_file.h"

void tellOfOldTexts(const std::string& name) {
    const std::vector<std::string> copies = oldTextCopiesOf(nameForFileSystem(name));
    for (const std::string& copy : copies) {
        std::string shown;
        std::cout << OLD_TEXT_IN << (nameFromFileSystem(copy, shown) ? shown : copy);
        endLine();
    }
    // One key answers the whole list; without this wait the editor's first screen would replace it
    // unread.
    if (!copies.empty()) {
        readKeyOrEnd();
    }
}
