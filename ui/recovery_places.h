// The recovery files that earlier runs left for a document: where they can stand and how they
// are named, for the notice when the document is opened and for the saves that put a text back.
#pragma once

#include <string>
#include <vector>

#include "document/text_buffer.h"

// A document name with ".save" or ".save.N" (N digits) at its end, as a recovery file's; the
// document's name, the part before it, goes to `documentName`. Only a recovery file of a ".qzn"
// document counts, since every other name could just as well be a document of its own.
bool isRecoveryFileName(const std::string& name, std::string& documentName);

// The document whose recovery file keeps the text of an editor run on `name`: the document's own
// name for a recovery file of it, so that the copy is found when the document is opened, else
// `name`.
std::string recoveryNameFor(const std::string& name);

struct RecoveryFile {
    // In the file system's names.
    std::string path;
    // As the user is told it, in the console's code page: the document's name with the ending
    // where it stands beside the document, else its full path.
    std::string shownName;
};

// The recovery files of the document `name` (code page 852) that stand beside it, in the current
// directory, the home directory or the temporary directory and are newer than the document (all
// of them where the document is not on the disk), the newest first; one that holds exactly the
// document's text keeps nothing that the document lacks and is left out.
std::vector<RecoveryFile> newerRecoveryFiles(const std::string& name);

// Removes the recovery files of the document `name` that hold exactly the text of `document`,
// just saved under that name: the text that they kept is then on the disk where it belongs.
void removeRecoveryFilesHolding(const TextBuffer& document, const std::string& name);
