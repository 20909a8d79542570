// The copy of the text that the editor keeps in its recovery file a few seconds behind the typing,
// seen from outside the program: the time of a key while a copy is being written, beside a key
// while none is, and the bytes that the copies write to the disk.
//
// A copy is being written while the program holds a file beside the document open (/proc/PID/fd):
// the copy goes to a temporary there, unnamed (O_TMPFILE) where the file system makes one, else a
// hidden `.nupo-save-` or `.nupo-tmp-` file, which stands there meanwhile; it is flushed to the
// disk and then takes the recovery file's name. What the copies write is the program's
// write_bytes in /proc/PID/io, the bytes that it sent to the page cache of a file on a disk (on
// tmpfs it is 0).
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "bench/program_options.h"

// Keys at one place of one document, over every round.
struct CopyKeyFigures {
    // Keys while no copy was being written and none was due (the last key less than the pause
    // ago), each once the one before was answered.
    std::vector<double> withoutMs;
    // Keys sent while a copy was being written, and answered before it was; and of those the first
    // of each copy, the key that finds the text shared with the copy.
    std::vector<double> duringMs;
    std::vector<double> firstDuringMs;
    // How long each copy was seen being written.
    std::vector<double> copyMs;
    // Pauses after which no copy came within the wait.
    int pausesWithoutCopy = 0;
    // Keys counted in neither: a copy began or ended while they were answered.
    int leftOut = 0;
};

// The copies that typing at a steady rate, or in the worst case of the rule, made on one
// document.
struct DiskFigures {
    // The keys' rate, for the steady typing.
    double keysPerSecond = 0;
    int keys = 0;
    // From the first key to the end of the first copy.
    double firstCopySeconds = -1;
    // The span measured, from the end of the first copy to the end of the last, the copies in it
    // and the bytes that they wrote; the first copy is left out, since it comes after a time of
    // its own.
    int copies = 0;
    double seconds = -1;
    double bytes = -1;
    // What the first copy wrote.
    double firstCopyBytes = -1;
};

struct CopyResults {
    std::string directory;
    std::string fileSystem;
    // By document size, then by position.
    std::map<std::size_t, std::map<Position, CopyKeyFigures>> keys;
    // By document size: steady typing at Options::typingRate, and the worst case: a key, and the
    // next once the copy that the pause after it brought has begun.
    std::map<std::size_t, DiskFigures> steady;
    std::map<std::size_t, DiskFigures> pausing;
};

// One round of keys while copies are written, on each of Options::copySizes at each of
// Options::copyPositions, the documents in `directory`.
void runCopyKeys(const Options& options, const std::string& directory, int round,
                 CopyResults& results);
// The bytes that the copies write to the disk, on each of Options::diskSizes.
void runDiskWrites(const Options& options, const std::string& directory, CopyResults& results);

// Removes what copies of the document `path` left: its recovery files, and the temporary of a copy
// that a kill cut short, so that the next session on it starts as the first did.
void removeCopies(const std::string& path);

// The kind of file system that holds `directory` ("ext2/3/4", "tmpfs", ...).
std::string fileSystemOf(const std::string& directory);
