/*
 * Makes repeatable texts of Polish words from a seed. makeText and makeKeys both go through
 * wordLines and differ in line width, line break and paragraphs. The generator is local to each
 * call, so equal arguments give equal texts.
 */
#include "bench/program_texts.h"

#include <array>
#include <random>

namespace {

constexpr std::array<std::string_view, 48> WORDS = {
    "tekst",   "plik",   "dom",    "jest",     "bardzo", "ktory",   "zapisac", "pisanie",
    "nowy",    "stary",  "rano",   "wieczor",  "miasto", "rzeka",   "droga",   "okno",
    "ksiazka", "list",   "kartka", "slowo",    "zdanie", "akapit",  "koniec",  "poczatek",
    "i",       "w",      "na",     "do",       "z",      "nie",     "ale",     "czy",
    "pod",     "nad",    "przez",  "dzisiaj",  "jutro",  "wczoraj", "dlugo",   "krotko",
    "mowic",   "czytac", "myslec", "wiedziec", "lato",   "zima",    "wiosna",  "jesien"};

std::string_view pickWord(std::mt19937& random) {
    // The output of mt19937 is fixed by the standard, unlike that of the library's distributions,
    // so the remainder picks the same words everywhere.
    return WORDS[random() % WORDS.size()];
}

// Words until `bytes` bytes, a line break before a line would pass `width` columns.
std::string wordLines(std::size_t bytes, unsigned seed, std::size_t width, char lineBreak,
                      std::size_t linesPerParagraph) {
    std::mt19937 random(seed);
    std::string text;
    text.reserve(bytes + width);
    std::size_t column = 0;
    std::size_t lines = 0;
    while (text.size() < bytes) {
        std::string_view word = pickWord(random);
        // The 1 is the space before the word: at width 72 and column 66, five letters just fit
        // (72), while six start a new line.
        if (column > 0 && column + 1 + word.size() > width) {
            text += lineBreak;
            column = 0;
            ++lines;
            // 0 means no paragraphs, and is tested first to avoid a division by zero.
            if (linesPerParagraph > 0 && lines % linesPerParagraph == 0) {
                text += lineBreak;
            }
        }
        if (column > 0) {
            text += ' ';
            ++column;
        }
        text += word;
        column += word.size();
    }
    // The last word may run past `bytes`, so it is cut, perhaps in its middle.
    text.resize(bytes);
    return text;
}

}  // namespace

std::string makeText(std::size_t bytes, unsigned seed) {
    std::string text = wordLines(bytes - 1, seed, 72, '\n', 8);
    // The cut can fall just after a line break; the full stop keeps the text from ending in an
    // empty line.
    if (text.back() == '\n') {
        text.back() = '.';
    }
    text += '\n';
    return text;
}

std::string makeKeys(std::size_t count, unsigned seed) {
    return wordLines(count, seed, 60, '\r', 0);
}
