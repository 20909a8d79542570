#include "ui/screen_header.h"

#include <iostream>

#include "console/console.h"
#include "ui/program_version.h"

namespace {

const std::string RULE(SCREEN_WIDTH, '-');
constexpr std::size_t ROW_WIDTH = SCREEN_WIDTH;

// A rule fills its row exactly, so the console's wrap ends it: no line end.
void showRule() {
    std::cout << RULE;
}

// Rows of exactly 80 bytes each, so that the console wraps after every one of them. The last row
// holds what is left of the name and is filled up with spaces, so the closing rule still starts
// on a row of its own.
void showLongName(const std::string& name) {
    const std::size_t rows = name.size() / ROW_WIDTH + 1;
    for (std::size_t row = 0; row < rows; ++row) {
        const std::string part = name.substr(row * ROW_WIDTH, ROW_WIDTH);
        std::cout << part << std::string(ROW_WIDTH - part.size(), ' ');
    }
}

}  // namespace

void showHeader() {
    clearScreen();
    std::cout << "                              Nupo Information";
    endLine();
    showRule();
    showRule();
    std::cout << "                               " << PROGRAM_VERSION;
    endLine();
}

void showFileBanner(std::string name) {
    showRule();
    if (name.size() < ROW_WIDTH) {
        std::cout << std::string((ROW_WIDTH - name.size()) / 2, ' ') << name;
        endLine();
    } else {
        showLongName(name);
    }
    showRule();
}
