// One program in the pseudo-terminal on one document: opened, typed into, pasted into and saved,
// with a whole screen waited for after each step; and the floors of the open and the save, which
// the benchmark times itself.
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
    // The end of the text: enough for what a screen shows of it.
    std::string ending;
    std::size_t lines = 0;
};

constexpr auto PASTE_TIMEOUT = std::chrono::seconds(60);

// Writes the document of `cells` cells, in the editor's format and as plain text, in `directory`.
Document makeDocument(const std::string& directory, std::size_t cells);

// A document of `cells` cells in one line, with no line break: letters, or box-drawing characters
// (three bytes each on the terminal). The editor's file only.
Document makeNoBreakDocument(const std::string& directory, std::size_t cells, bool boxDrawing);
// The editor on such a document: opened, and one key typed; the peak resident size after it.
SessionFigures runNoBreakSession(const Options& options, const Document& document);

// One program on one document: open, then (when `typing` is not empty) type and paste, then
// (the editor only) save.
SessionFigures runSession(const std::string& program, const Options& options,
                          const Document& document, const std::string& typing,
                          const std::string& paste);

// What a save cannot do without: write the document's bytes to a new file beside it, flush them to
// the disk, and rename the file over a name.
// One read of the document file into a newly allocated array, as the harness itself does it.
double timeReadFloor(const Document& document);
double timeSaveFloor(const Document& document, const std::string& bytes);
