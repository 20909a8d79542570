// The two requests that a command line can make instead of naming a document: the usage and the
// version, answered on standard output before the console is opened.
#pragma once

#include <optional>
#include <string_view>

// What `nupo --help` or `nupo --version` prints, when that is the only argument; nothing for any
// other command line, which the program then runs with as usual. A document named like one of
// them is opened by a path to it, `./--help`.
std::optional<std::string_view> commandLineAnswer(int argc, const char* const* argv);
