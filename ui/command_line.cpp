#include "ui/command_line.h"

namespace {

constexpr std::string_view USAGE =
    "Nupo Text 0.2: maly edytor tekstu dla terminala, z kursorem w samym tekscie.\n"
    "\n"
    "Uzycie: nupo [PLIK]\n"
    "        nupo --help | --version\n"
    "\n"
    "Bez argumentu program zaczyna od menu glownego. PLIK otwiera sie od razu,\n"
    "pod dokladnie ta nazwa, bez dopisywania .qzn (plik o nazwie --help otworz\n"
    "jako ./--help).\n"
    "\n"
    "W edytorze znak lub Enter trafia przed kursor, Backspace usuwa znak przed nim,\n"
    "strzalki w lewo i w prawo przesuwaja kursor, a Escape otwiera menu pliku\n"
    "(1 zapisac, 2 wrocic do pisania, 0 wyjsc). Klawisze z Ctrl (Ctrl-C, Ctrl-Z\n"
    "i inne) wpisuja sie do tekstu jak znaki.\n"
    "\n"
    "Podrecznik: man nupo (w katalogu zrodel: man -l docs/nupo.1)\n";

constexpr std::string_view VERSION = "Nupo Text 0.2\n";

}  // namespace

std::optional<std::string_view> commandLineAnswer(int argc, const char* const* argv) {
    if (argc != 2) {
        return std::nullopt;
    }
    const std::string_view argument = argv[1];
    if (argument == "--help") {
        return USAGE;
    }
    if (argument == "--version") {
        return VERSION;
    }
    return std::nullopt;
}
