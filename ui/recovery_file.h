// The recovery file that keeps an edited document when it cannot be saved under its name, or when
// the program has to end without asking.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/file_system.h"
#include "document/text_buffer.h"

// What the user is told after a save that failed, and before the name of the recovery file.
inline constexpr const char* SAVE_FAILED = "Nie udalo sie zapisac pliku!";
inline constexpr const char* TEXT_KEPT_IN = "Dokumentu nie zapisano; tekst jest w pliku ";
// Before the name of the file that holds a document's old text, which a write in place that
// failed or was cut short left there.
inline constexpr const char* OLD_TEXT_IN = "Stary tekst jest w pliku ";
// A save whose file holds the whole text, but whose directory did not confirm that the new name
// is on the disk.
inline constexpr const char* SAVED_FOLDER_UNSURE =
    "Plik zapisano, lecz system nie potwierdzil, ze jest na dysku!";
// Before a save over a file that changed on disk since this run read or wrote it.
inline constexpr const char* REPLACE_CHANGED = "Plik zmienil sie na dysku. Zastapic go? (T/N): ";

// Writes `document` in the document format to its recovery file, the document's file name with
// ".save" (".save.1", ".save.2", ... when that is taken: never over a file), the document's part
// cut short, its start kept, where the whole would be too long for a file name. It goes beside the
// document or, where that directory takes no file, into the current directory, the home directory
// or the temporary directory, the first that takes it; in the last two only its owner may read it,
// elsewhere no more users than may read the document.
//
// One recovery file a document and a run: a later call for the same document name replaces the
// file that the earlier one wrote, whole and in one step, or writes nothing where that file holds
// this text already.
//
// True when the document is on the disk, with `shownName` telling where: the document's name
// with the ending where the file is beside it, else its full path. `name` and `shownName` are in
// the console's code page.
//
// A file written so is named to the user, who is told where it is: it stays when the user leaves
// the document without saving. Every function here may be called from any thread.
bool writeRecoveryFile(const TextBuffer& document, const std::string& name, std::string& shownName);

// Counts the writes and removals above: a copy of a text taken before one of them holds an older
// text than the file, or a text that is on the disk by now.
std::uint64_t recoveryGeneration();
// writeRecoveryFile for a copy kept behind the typing, of a text taken when recoveryGeneration was
// `generationSeen`: nothing where a write or a removal has come since; a text that is what the
// disk holds removes the copy instead, unless it was named. The file stays named once it was, but
// this write names nothing. False when the text could not be written.
bool keepRecoveryCopy(const TextBuffer& document, const std::string& name,
                      std::uint64_t generationSeen);
// Removes this run's recovery file of the document `name`, where it is still as written; with
// `evenNamed` false, only one that was never named to the user.
void removeRecoveryFile(const std::string& name, bool evenNamed);

// A directory that may take a recovery file of a document.
struct RecoveryPlace {
    // In the file system's names, with its separator at the end; empty for the current directory
    // as the document's name has it.
    std::string directory;
    // What stands before a file's own name there in the notice, in the code page.
    std::string shownDirectory;
    // Who may read a recovery file there: no more users than the document, or its owner alone.
    NewFileAccess access;
};
// Where the recovery files of the document `name` (its file system name `fileSystemName`) go, in
// order: beside the document, then the current, the home and the temporary directory, each once.
std::vector<RecoveryPlace> recoveryPlaces(const std::string& name,
                                          const std::string& fileSystemName);
