// One program in the pseudo-terminal on one document: opened, typed into at one place one key at a
// time, then over a slow link one key at a time and in a burst, and (at the end of the text)
// pasted into and saved; and the floors of the open and the save, which the benchmark times
// itself.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "bench/program_figures.h"
#include "bench/program_options.h"

struct Document {
    std::size_t cells = 0;
    std::string label;
    std::string editorFile;
    std::string plainFile;
    // The text, '\n' for a line break. It begins with a blank line, so that keys typed at its start
    // fill a line of their own, as they do at the end and in the middle.
    std::string text;
    // The start of the blank line half way through.
    std::size_t middle = 0;
    // The last row of the editor's screen, for a document of one line (the text is not kept).
    std::string lastRow;
};

// The keys of a session: one at a time, over the slow link one at a time, then the burst.
struct Keys {
    std::string typed;
    std::string slow;
    std::string burst;
    std::string paste;
};

constexpr auto PASTE_TIMEOUT = std::chrono::seconds(60);

// Writes the document of `cells` cells as plain text in `directory`; the editor's file is written
// for each session, with the mark where its keys go.
Document makeDocument(const std::string& directory, std::size_t cells);
// The keys for `position`: words, spaces and Enter; or Backspace.
Keys makeSessionKeys(const Options& options, Position position);

// A document of `cells` cells in one line, with no line break: letters, or box-drawing characters
// (three bytes each on the terminal). The editor's file only.
Document makeNoBreakDocument(const std::string& directory, std::size_t cells, bool boxDrawing);
// The editor on such a document: opened, and one key typed; the peak resident size after it.
SessionFigures runNoBreakSession(const Options& options, const Document& document);

// One program on one document with its keys at `position`: open, type, (the end only) paste and
// save. The floor is only opened and pasted into.
SessionFigures runSession(const std::string& program, const Options& options,
                          const Document& document, Position position, const Keys& keys);

// What a save cannot do without: write the document's bytes to a new file beside it, flush them to
// the disk, and rename the file over a name.
double timeSaveFloor(const Document& document, const std::string& bytes);
// One read of the document file into a newly allocated array, as the harness itself does it.
double timeReadFloor(const Document& document);
