#include "ui/command_line.h"

#include <algorithm>
#include <vector>

#include "base/control_byte.h"

namespace {

struct Option {
    std::string_view name;
    Request request;
    // The arguments that follow it, and how its line of the usage names them.
    std::size_t arguments;
    std::string_view form;
};

constexpr Option OPTIONS[] = {
    {"--help", Request::help, 0, "nupo --help"},
    {"--version", Request::version, 0, "nupo --version"},
    {"--export", Request::exportText, 1, "nupo --export DOKUMENT"},
    {"--import", Request::importText, 2, "nupo --import TEKST DOKUMENT"},
};

// With the version line in front, it fits a terminal of 24 rows.
constexpr std::string_view DESCRIPTION =
    ": maly edytor tekstu dla terminala, z kursorem w samym tekscie.\n"
    "\n"
    "Uzycie: nupo [PLIK]\n"
    "        nupo --help | --version\n"
    "        nupo --export DOKUMENT\n"
    "        nupo --import TEKST DOKUMENT\n"
    "\n"
    "Bez argumentu program zaczyna od menu glownego. PLIK otwiera sie od razu,\n"
    "pod dokladnie ta nazwa, bez dopisywania .qzn (plik -x otworz jako ./-x).\n"
    "\n"
    "--export wypisuje tekst dokumentu w zestawie znakow terminala, bez kursora.\n"
    "--import robi nowy DOKUMENT (nigdy w miejsce pliku, ktory jest) z pliku TEKST\n"
    "w UTF-8 lub w zestawie znakow terminala (- to standardowe wejscie), z kursorem\n"
    "na koncu. Znak spoza strony kodowej 852 staje sie odpowiednikiem (\" - ...),\n"
    "znak bez odpowiednika to blad z numerem wiersza. Tekst, ktory strona kodowa\n"
    "852 zapisze, wraca z --export bajt w bajt.\n"
    "\n"
    "W edytorze znak lub Enter trafia przed kursor, Backspace usuwa znak przed nim,\n"
    "strzalki w lewo i w prawo przesuwaja kursor, a Escape otwiera menu pliku\n"
    "(1 zapisac, 2 wrocic do pisania, 0 wyjsc). Klawisze z Ctrl (Ctrl-C, Ctrl-Z\n"
    "i inne) wpisuja sie do tekstu jak znaki.\n"
    "\n"
    "Podrecznik: man nupo (w katalogu zrodel: man -l docs/nupo.1)\n";

bool isOption(std::string_view argument) {
    return argument.size() > 1 && argument[0] == '-';
}

const Option* optionNamed(std::string_view argument) {
    for (const Option& option : OPTIONS) {
        if (option.name == argument) {
            return &option;
        }
    }
    return nullptr;
}

CommandLine usageError(std::string error) {
    CommandLine command;
    command.request = Request::usageError;
    command.error = std::move(error);
    return command;
}

// A known option stands first, followed by exactly its arguments, none of them an option.
CommandLine optionRequest(const std::vector<std::string_view>& arguments) {
    const Option* option = nullptr;
    for (const std::string_view argument : arguments) {
        if (option == nullptr && isOption(argument)) {
            option = optionNamed(argument);
        }
    }
    bool wellFormed =
        arguments.front() == option->name && arguments.size() == option->arguments + 1;
    for (std::size_t at = 1; wellFormed && at < arguments.size(); ++at) {
        wellFormed = !isOption(arguments[at]);
    }
    if (!wellFormed) {
        return usageError("zle uzycie opcji " + std::string(option->name) +
                          ", powinno byc: " + std::string(option->form));
    }
    CommandLine command;
    command.request = option->request;
    if (option->request == Request::exportText) {
        command.document = arguments[1];
    } else if (option->request == Request::importText) {
        command.text = arguments[1];
        command.document = arguments[2];
    }
    return command;
}

}  // namespace

CommandLine readCommandLine(int argc, const char* const* argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    bool anyOption = false;
    for (const std::string_view argument : arguments) {
        if (isOption(argument) && optionNamed(argument) == nullptr) {
            return usageError("nieznana opcja " + shownArgument(argument));
        }
        anyOption = anyOption || isOption(argument);
    }
    return anyOption ? optionRequest(arguments) : CommandLine{};
}

std::string usage() {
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
    std::replace_if(text.begin(), text.end(), isControlByte, '?');
    return text;
}
