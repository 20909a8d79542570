// The program benchmark's command line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The editor that the build made beside the benchmark.
std::string defaultNupoPath();

struct Options {
    std::string nupo = defaultNupoPath();
    std::string nano = "/usr/bin/nano";
    int rounds = 5;
    std::vector<std::size_t> sizes = {1 << 10, 100 << 10, 1 << 20, 10 << 20};
    std::vector<std::size_t> openSizes = {64 << 20};
    std::size_t keys = 200;
    std::size_t paste = 1000;
    // Typing with the terminal drained at `linkRate` bytes per second, as over a slow link.
    std::size_t slowKeys = 50;
    std::size_t linkRate = 1000000;
    // Documents of one line with no line break, only opened and typed into once, for the memory.
    std::vector<std::size_t> noBreakSizes = {512 << 20};
    std::vector<std::string> programs = {"floor", "nupo", "nano"};
};

// False when the command line is not understood.
bool parseOptions(int argc, char** argv, Options& options);

// A document's size as the tables name it: "100 KiB", "10 MiB".
std::string sizeLabel(std::size_t bytes);
