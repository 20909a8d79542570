/*
 * Turns the program's arguments into a CommandLine: a request with its files, plain document
 * names, or a usage error with its text. The arguments are first split into options and names,
 * then each option is looked up in one table, and only when all are known is the form of the
 * request checked. That order matters, since the form check relies on finding a known option. The
 * rest builds the texts for help, version and errors.
 */
#include "ui/command_line.h"

#include <algorithm>
#include <vector>

#include "base/control_byte.h"

namespace {

struct Option {
    std::string_view name;
    // The short form, as other programs take it (`-h`, `-V`); empty where there is none.
    std::string_view shortName;
    Request request;
    // The arguments that follow it, and how its line of the usage names them.
    std::size_t arguments;
    std::string_view form;
};

// A new row needs its line in DESCRIPTION too, which is written out separately, and a branch in
// optionRequest if it takes arguments.
constexpr Option OPTIONS[] = {
    {"--help", "-h", Request::help, 0, "nupo --help"},
    {"--version", "-V", Request::version, 0, "nupo --version"},
    {"--export", "", Request::exportText, 1, "nupo --export DOKUMENT"},
    {"--import", "", Request::importText, 2, "nupo --import TEKST DOKUMENT"},
};

// Ends the options: every argument after it is a name, also one that begins with '-'.
constexpr std::string_view END_OF_OPTIONS = "--";

// An argument and whether it stands where it is taken as an option.
struct Argument {
    // A view into argv, so it is valid only as long as argv is.
    std::string_view text;
    bool option;
};

// With the version line in front, it fits a terminal of 24 rows; the manual pages say more.
constexpr std::string_view DESCRIPTION =
    ": maly edytor tekstu dla terminala, z kursorem w samym tekscie.\n"
    "\n"
    "Uzycie: nupo [--] [PLIK]\n"
    "        nupo -h | --help | -V | --version\n"
    "        nupo --export DOKUMENT\n"
    "        nupo --import TEKST DOKUMENT\n"
    "\n"
    "Bez argumentu program zaczyna od menu glownego. PLIK otwiera sie od razu, pod\n"
    "ta nazwa, bez dopisywania .qzn; po -- kazdy argument to nazwa (nupo -- -x).\n"
    "--export wypisuje tekst w zestawie znakow terminala, bez kursora, z nowym\n"
    "wierszem na koncu; znak spoza zestawu zastepuje podobny (| - + #), a jego\n"
    "wiersz podaje standardowe wyjscie bledow. --import robi nowy DOKUMENT (nigdy\n"
    "w miejsce pliku) z pliku TEKST (- to wejscie), bez koncowego nowego wiersza;\n"
    "znak spoza strony kodowej 852 staje sie odpowiednikiem (\" - ...), litera ze\n"
    "znakiem laczacym jej litera, a znak bez odpowiednika to blad z jego wierszami.\n"
    "W edytorze znak trafia przed kursor, Backspace usuwa, strzalki go przesuwaja,\n"
    "Escape otwiera menu pliku (1 zapisac, 2 wrocic, 0 wyjsc); Ctrl-C itp. to znaki.\n"
    "Plik zmieniony na dysku od otwarcia lub zapisu zastapi zapis tylko po pytaniu.\n"
    "Niezapisany tekst trafia do pliku odzyskanego (notatki.qzn.save) 2 s po\n"
    "ostatnim klawiszu, przy ciaglym pisaniu co 30 s, a takze gdy zapis sie nie uda\n"
    "lub program zostanie przerwany; usuwa go udany zapis i wyjscie z N. O nowszym\n"
    "takim pliku program mowi przy otwieraniu dokumentu; otworz go (menu 2 i cala\n"
    "nazwa), a pierwszy zapis zapyta, czy zapisac tekst w miejsce dokumentu.\n"
    "Podrecznik: man nupo (w katalogu zrodel: man -l docs/nupo.pl.1)\n";

// A lone "-" is a name, which lets --import take it as its TEKST; an empty argument is a name as
// well.
bool isOption(std::string_view argument) {
    return argument.size() > 1 && argument[0] == '-';
}

// Gives the table's own entry, or null for an unknown option. Both spellings lead to the same
// entry, so pointers can be compared: -h equals --help.
const Option* optionNamed(std::string_view argument) {
    for (const Option& option : OPTIONS) {
        // Without the check for an empty short name, an empty argument would match --export.
        if (option.name == argument ||
            (!option.shortName.empty() && option.shortName == argument)) {
            return &option;
        }
    }
    return nullptr;
}

// The error comes without "nupo: " and without a line end; usageErrorText adds both.
CommandLine usageError(std::string error) {
    CommandLine command;
    command.request = Request::usageError;
    command.error = std::move(error);
    return command;
}

// A known option stands first, followed by exactly its arguments, none of them an option.
CommandLine optionRequest(const std::vector<Argument>& arguments) {
    // Stays null only if no argument is a known option, which readCommandLine rules out before the
    // call.
    const Option* option = nullptr;
    for (const Argument& argument : arguments) {
        if (option == nullptr && argument.option) {
            option = optionNamed(argument.text);
        }
    }
    // The first option found names the error, wherever it stands: "nupo plik --help" fails because
    // a name is in front, "nupo --help --version" because two arguments are not 0 + 1. The exact
    // count also makes the indexes 1 and 2 below valid.
    bool wellFormed = arguments.front().option && optionNamed(arguments.front().text) == option &&
                      arguments.size() == option->arguments + 1;
    for (std::size_t at = 1; wellFormed && at < arguments.size(); ++at) {
        wellFormed = !arguments[at].option;
    }
    if (!wellFormed) {
        return usageError("zle uzycie opcji " + std::string(option->name) +
                          ", powinno byc: " + std::string(option->form));
    }
    CommandLine command;
    command.request = option->request;
    if (option->request == Request::exportText) {
        command.document = arguments[1].text;
    } else if (option->request == Request::importText) {
        command.text = arguments[1].text;
        command.document = arguments[2].text;
    }
    return command;
}

// The arguments without the first "--", each after it taken as a name.
std::vector<Argument> argumentsOf(int argc, const char* const* argv) {
    std::vector<Argument> arguments;
    bool optionsEnded = false;
    // Starts at 1, past the program's own name. With "--export -- -x" the result is --export as an
    // option and -x as a name, so it passes as an export of -x.
    for (int at = 1; at < argc; ++at) {
        const std::string_view text = argv[at];
        if (!optionsEnded && text == END_OF_OPTIONS) {
            optionsEnded = true;
        } else {
            arguments.push_back(Argument{text, !optionsEnded && isOption(text)});
        }
    }
    return arguments;
}

}  // namespace

CommandLine readCommandLine(int argc, const char* const* argv) {
    const std::vector<Argument> arguments = argumentsOf(argc, argv);
    bool anyOption = false;
    for (const Argument& argument : arguments) {
        // Unknown options are reported before any misuse: "--help --foo" complains of --foo.
        if (argument.option && optionNamed(argument.text) == nullptr) {
            return usageError("nieznana opcja " + shownArgument(argument.text));
        }
        anyOption = anyOption || argument.option;
    }
    if (anyOption) {
        return optionRequest(arguments);
    }
    // With no arguments the names stay empty; their number is not limited here.
    CommandLine command;
    for (const Argument& argument : arguments) {
        command.names.emplace_back(argument.text);
    }
    return command;
}

std::string usage() {
    // DESCRIPTION begins with a colon, so it continues the version's line.
    return std::string(PROGRAM_VERSION) + std::string(DESCRIPTION);
}

std::string versionLine() {
    return std::string(PROGRAM_VERSION) + "\n";
}

std::string usageErrorText(const std::string& error) {
    return "nupo: " + error + "\nWiecej: nupo --help\n";
}

std::string shownArgument(std::string_view argument) {
    std::string text(argument);
    // One '?' for each control byte, so the length stays the same.
    std::replace_if(text.begin(), text.end(), isControlByte, '?');
    return text;
}
