// The texts of the program benchmark: documents of a given size and the keys typed into them.
//
// Every text is plain ASCII in lines of words, so that a program's screen carries it byte for byte
// and a line never reaches the 80th column (no program wraps or scrolls a row sideways).
#pragma once

#include <cstddef>
#include <string>

// A text of exactly `bytes` bytes (at least 2) in lines of at most 72 columns, with a blank line
// between paragraphs, ending with a line break ('\n'), so that typing starts on a row of its own.
std::string makeText(std::size_t bytes, unsigned seed);

// `count` keys as a terminal sends them: words, spaces and Enter ('\r') before a line reaches 60
// columns.
std::string makeKeys(std::size_t count, unsigned seed);
