// The program benchmark's command line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The editor that the build made beside the benchmark.
std::string defaultNupoPath();

// Where the keys go: typed at the end of the text, in its middle (at the start of a blank line
// half way through) or at its start; or Backspace at the end, which joins a line to the one above
// every sixty or so keys; or (only while the editor writes its copy) Left and Right in turn at the
// end, which move the mark in place.
enum class Position { End, Middle, Start, Backspace, Left };

struct Options {
    std::string nupo = defaultNupoPath();
    std::string nano = "/usr/bin/nano";
    int rounds = 3;
    std::vector<std::size_t> sizes = {100 << 10, 1 << 20, 10 << 20, 64 << 20};
    std::vector<Position> positions = {Position::End, Position::Middle, Position::Start,
                                       Position::Backspace};
    // On these documents, in the middle and at the start, `rowKeys` keys typed in a row once more
    // in a session of their own, timed as a whole: where typing moved the start of what the
    // whole screen sends, it shows there as a resync after them.
    std::vector<std::size_t> rowSizes = {64 << 20};
    std::size_t rowKeys = 100;
    // Documents only opened and saved.
    std::vector<std::size_t> openSizes;
    // Keys typed one at a time, each once the one before is answered.
    std::size_t keys = 200;
    // The paste, at the end of the text, on the documents of at most `pasteLargest` cells.
    std::size_t paste = 1000;
    std::size_t pasteLargest = 10 << 20;
    // Keys typed one at a time with the terminal drained at `linkRate` bytes per second, as over
    // a slow link; then `burstKeys` keys over the same link, one every `burstGapMs` milliseconds
    // whether or not the one before is answered.
    std::size_t slowKeys = 50;
    std::size_t linkRate = 1000000;
    std::size_t burstKeys = 200;
    double burstGapMs = 10;
    // The editor's quiet time: how long after the last key it brings the scrollback up to date.
    // Only the resync's goal uses it.
    double quietMs = 500;
    // The longer pause that a resync waits for where the terminal shows every piece of it and
    // would take longer than a frame for it.
    double longQuietMs = 3000;
    // Documents of one line with no line break, only opened and typed into once, for the memory.
    std::vector<std::size_t> noBreakSizes = {512 << 20};
    std::vector<std::string> programs = {"floor", "nupo", "nano", "nupo-sync"};
    // The editor's copy of the text in its recovery file: on these documents, at these places,
    // `copyCycles` times a round, keys while no copy is written, a pause until one begins, and
    // keys while it is written.
    std::vector<std::size_t> copySizes = {64 << 20};
    std::vector<Position> copyPositions = {Position::End, Position::Middle, Position::Start,
                                           Position::Left};
    int copyCycles = 8;
    // The bytes that the copies write to the disk, on these documents, once a run: keys at
    // `typingRate` a second until `diskCopies` copies after the first have ended; then
    // `diskPauses` keys, each followed by the pause that brings a copy.
    std::vector<std::size_t> diskSizes = {1 << 20, 64 << 20};
    double typingRate = 5;
    int diskCopies = 3;
    int diskPauses = 10;
    // Where the documents of the copies go, which must be on a disk: empty for $NUPO_BENCH_DIR,
    // else the current directory.
    std::string copyDirectory;
};

// False when the command line is not understood.
bool parseOptions(int argc, char** argv, Options& options);
// The command line's form, for the usage.
const char* optionsUsage();

// A document's size as the tables name it: "100 KiB", "10 MiB".
std::string sizeLabel(std::size_t bytes);
// A position as the command line and the tables name it: "end", "middle", "start", "backspace".
const char* positionName(Position position);
