// Texts for the document benchmarks.
#pragma once

#include <cstdint>
#include <string>

#include "document/text_buffer.h"

constexpr std::int64_t KIB = 1024;
constexpr std::int64_t MIB = 1024 * KIB;

// Fills `buffer` with `size` cells of prose: words, spaces and a line break every 90 or so
// cells, and the mark in the middle.
void fillWithProse(TextBuffer& buffer, std::int64_t size);
// Where the file benchmarks write: $NUPO_BENCH_DIR, else the system's temporary directory.
std::string benchmarkDirectory();
