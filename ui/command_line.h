// What the command line asks for: a document to open (or none), or one of the options, answered
// before the console is opened: the usage, the version, a document's text written out as plain
// text, a new document made from a plain text.
//
// An argument that begins with '-' is an option; one that the program does not know, or one that
// stands where no option may, is a usage error. "--" ends the options: the arguments after it are
// names, also those that begin with '-'; '-' alone is a name like any other.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/program_version.h"

// The exit status of a command line that the program does not understand.
constexpr int EXIT_USAGE = 2;

enum class Request { edit, help, version, exportText, importText, usageError };

struct CommandLine {
    Request request = Request::edit;
    // The document of --export and --import, the text file of --import.
    std::string document;
    std::string text;
    // For an edit: the names given, without the "--" that ended the options.
    std::vector<std::string> names;
    // For a usage error: what is wrong, for standard error.
    std::string error;
};

CommandLine readCommandLine(int argc, const char* const* argv);

// What `nupo --help` prints.
std::string usage();
// What `nupo --version` prints.
std::string versionLine();
// What standard error is told for a usage error: `error`, and where to read more.
std::string usageErrorText(const std::string& error);
// An argument as standard error may show it: its control bytes cannot act on the terminal.
std::string shownArgument(std::string_view argument);
