// A program started in a pseudo-terminal of 80 by 25, with the benchmark on the master side.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

constexpr unsigned short TERMINAL_ROWS = 25;
constexpr unsigned short TERMINAL_COLUMNS = 80;

struct Session {
    pid_t pid = -1;
    // Non-blocking, so that the reader can tell "nothing more for now" from "more is coming".
    int master = -1;
};

// Starts `command` (the program's path first) in `directory`, with TERM=xterm-256color, a UTF-8
// locale and HOME set to `directory`, so that no settings of the machine's user reach it.
bool startSession(Session& session, const std::vector<std::string>& command,
                  const std::string& directory);

// Writes every byte of `keys` to the terminal, as typed (one write when the terminal takes it).
bool sendKeys(const Session& session, std::string_view keys);

// The program's peak resident size so far (VmHWM), in bytes; 0 when it cannot be read.
std::size_t peakResident(const Session& session);

// Kills the program (SIGKILL: no editor writes a recovery file), reaps it and closes the terminal.
void endSession(Session& session);
