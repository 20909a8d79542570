// What the in-process tests of the screens share: a scratch directory to run in, the screens'
// bytes as the in-memory console records them (a form feed for each clearing), and a run of a
// screen on scripted keys and words.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_console.h"

// Every test runs in a fresh empty directory of its own, so documents are plain relative names.
class ScratchDirectoryTest : public testing::Test {
  protected:
    void SetUp() override {
        previous = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "nupo-ui-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        std::filesystem::current_path(directory);
    }
    void TearDown() override {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(directory);
    }

    std::filesystem::path previous;
    std::filesystem::path directory;
};

inline std::string readFile(const std::string& name) {
    std::ifstream file(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

// Runs `screen` on the in-memory console and gives back everything it wrote.
inline std::string runScripted(const std::string& keys, const std::string& words,
                               const std::function<void()>& screen) {
    openMemoryConsole(keys, words);
    screen();
    std::string output = takeMemoryOutput();
    closeMemoryConsole();
    return output;
}

// Names a case of a parameterized test by its `what`.
struct CaseName {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& tested) const {
        return tested.param.what;
    }
};

// The screens, as the console records them.
namespace screen {

const std::string RULE(80, '-');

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

const std::string QUESTION = "Czy chcesz zapisac? (T/N): ";
const std::string RETRY = "Zly wybor! Wybierz jeszcze raz!\n";
const std::string SAVE_FAILED = "Nie udalo sie zapisac pliku!\n";
const std::string WRONG_ANSWER = "Zla odpowiedz!\n";
const std::string PROMPT = "Podaj nazwe pliku: ";
const std::string BAD_NAME = "Zla nazwa pliku!\n";
const std::string BAD_FORMAT = "Zly format pliku!\n";

}  // namespace screen
