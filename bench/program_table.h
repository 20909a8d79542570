// The tables of figures, in Markdown, with the machine that they were measured on.
#pragma once

#include <string>

#include "bench/program_figures.h"
#include "bench/program_options.h"

void printTables(const Results& results, const Options& options);

// A time in milliseconds, to three figures; a dash for a negative one.
std::string formatTime(double ms);
