// A file that is written in a directory before it has a name there, so that a program that dies
// half-way leaves nothing behind.
//
// Where the file system has it, the file is made with O_TMPFILE: it has no name at all until it is
// complete and given one, and the kernel drops it when the program dies first. Elsewhere it is a
// hidden file named like .nupo-save-XXXXXX from the start. Such a hidden name can outlive a program
// that dies; the file is locked (flock) for as long as it is the program's, so that the next save
// in its folder can tell a leftover from a file that a running program writes.
#pragma once

#include <string>

#include "document/file_descriptor_posix.h"

class TemporaryFile {
  public:
    // Makes the file in `directory`, readable and writable by its owner only.
    explicit TemporaryFile(const std::string& directory);
    // Removes the file's hidden name, unless the file was given a name of its own or kept.
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool created() const { return file.isOpen(); }
    // Why the file could not be made: errno of the failed creation.
    int creationError() const { return failure; }
    int fd() const { return file.get(); }
    bool close() { return file.close(); }

    // Gives the file a hidden name in its directory (a named file has one already), so that it
    // can be renamed and outlives the program. Only while the file is open.
    bool giveHiddenName();
    // Moves the hidden name to `target`, in place of any file of that name: atomically, so that
    // the name stands for the old file or the new one at every moment.
    bool replace(const std::string& target);
    // Gives the file the name `target` only where nothing has that name yet (refused atomically
    // otherwise), and drops the hidden name; a file without one never gets it. Only while the
    // file is open.
    bool linkAs(const std::string& target);

  private:
    std::string directory;
    // The hidden name while the file has one, removed by the destructor.
    std::string hiddenName;
    bool anonymous = false;
    int failure = 0;
    FileDescriptor file;
    // The same open file, so that its lock lasts past close() until the file is given up.
    FileDescriptor lock;
};

// Removes the hidden files that programs which died left in `directory`: only the user's own,
// and only those that no running program holds.
void removeStrayTemporaries(const std::string& directory);
