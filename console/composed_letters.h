// Letters written decomposed, as a base letter followed by a combining mark (what macOS names
// files with and some input methods send): the precomposed letter where code page 852 has one.
// One rule for typed and pasted characters, imported text and file names.
//
// The table holds every letter of code page 852 that has a canonical decomposition; each is an
// ASCII letter and one mark. A mark that makes no letter of the code page with the letter before
// it is left as it is, to be refused where it arrives as any character that the code page lacks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The bytes of the base letter and the mark at the front of `utf8` when they make a letter of
// code page 852, whose UTF-8 then goes to `letter`; 0 when they make none.
std::size_t composedLetterAt(std::string_view utf8, std::string& letter);

// `utf8` with every base letter and mark of the table as its precomposed letter.
std::string withComposedLetters(std::string_view utf8);
