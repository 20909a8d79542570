// The tables of figures, in Markdown, with the machine that they were measured on and the goals
// that they meet or miss.
#pragma once

#include <string>

#include "bench/program_copy.h"
#include "bench/program_figures.h"
#include "bench/program_options.h"

// `seconds`: how long the whole run took.
void printTables(const Results& results, const CopyResults& copies, const Options& options,
                 double seconds);

// A time in milliseconds, to three figures; a dash for a negative one.
std::string formatTime(double ms);
