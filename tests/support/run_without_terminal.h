// A program run to its end with no terminal at all, its standard streams on files.
#pragma once

#include <string>
#include <vector>

struct StandardFiles {
    // Each empty: the stream stays the test's own.
    std::string input;
    std::string output;
    std::string errors;
    // Standard input closed, as whoever started the program may leave it.
    bool inputClosed = false;
};

constexpr int RUN_TIMEOUT_MS = 10000;

// Runs `argv` (argv[0] a path) in a session of its own, so that it has no controlling terminal
// even when the tests run in one. Gives its exit status; -1 when it could not start, was killed
// by a signal, or had to be killed after `timeoutMs`.
int runWithoutTerminal(const std::vector<std::string>& argv, const StandardFiles& files,
                       int timeoutMs = RUN_TIMEOUT_MS);
