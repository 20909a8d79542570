// What the in-process tests of the screens share: the screens' bytes as the in-memory console
// records them (a form feed for each clearing), and a run of a screen on scripted keys and words;
// with the scratch directory to run in, whole files and named cases.
#pragma once

#include <functional>
#include <string>

#include "console/console.h"
#include "console/memory_console.h"
#include "harness/whole_file.h"
#include "tests/support/named_case.h"
#include "tests/support/scratch_fixture.h"

// Runs `screen` on the in-memory console and gives back everything it wrote.
inline std::string runScripted(const std::string& keys, const std::string& words,
                               const std::function<void()>& screen) {
    openMemoryConsole(keys, words);
    screen();
    std::string output = takeMemoryOutput();
    closeMemoryConsole();
    return output;
}

// The screens, as the console records them.
namespace screen {

// Inline, so that every test's file shares one of each: the inline screens above use them, and
// a test's own constants made from those screens are then never made before them.
inline const std::string RULE(80, '-');

inline std::string header() {
    return "\f                              Nupo Information\n" + RULE + RULE +
           "                               Nupo Text 0.2\n";
}

// For names shorter than 80 bytes; the long ones have a test of their own.
inline std::string banner(const std::string& name) {
    return RULE + std::string((80 - name.size()) / 2, ' ') + name + "\n" + RULE;
}

inline std::string editor(const std::string& name, const std::string& text) {
    return header() + banner(name) + text;
}

inline std::string fileMenu(const std::string& name) {
    return header() + banner(name) + "Witam w MENU pliku " + name +
           "! Co chcesz zrobic?\n"
           "    1. Zapisac\n"
           "    2. Powrocic do pisania\n"
           "    0. Wyjsc\n";
}

inline std::string mainMenu() {
    return header() +
           "Witaj w Nupo Text 0.2! Co chcesz zrobic?\n"
           "    1. Zrobic nowy plik\n"
           "    2. Otworzyc plik\n"
           "    0. Wyjsc\n";
}

inline const std::string QUESTION = "Czy chcesz zapisac? (T/N): ";
inline const std::string RETRY = "Zly wybor! Wybierz jeszcze raz!\n";
inline const std::string SAVE_FAILED = "Nie udalo sie zapisac pliku!\n";
inline const std::string WRONG_ANSWER = "Zla odpowiedz!\n";
inline const std::string PROMPT = "Podaj nazwe pliku: ";
inline const std::string BAD_NAME = "Zla nazwa pliku!\n";
inline const std::string BAD_FORMAT = "Zly format pliku!\n";

}  // namespace screen
