// Each line of standard input with its decomposed letters composed, for
// composed_letters_check.py, which checks the result against Python's unicodedata.
#include <iostream>
#include <string>

#include "console/composed_letters.h"

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::cout << withComposedLetters(line) << '\n';
    }
    return std::cout ? 0 : 1;
}
