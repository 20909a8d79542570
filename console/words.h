// Answers typed on standard input are whitespace-delimited words; the real console and the
// in-memory one cut them out of their bytes the same way.
#pragma once

#include <string>

// Takes a word from the front of `bytes` when one is there in full: followed by whitespace, or
// by the end of what can come (`atEnd`). Leading whitespace (bytes 9 to 13 and 32) is dropped
// either way; the byte that ends the word stays in `bytes`.
bool takeWord(std::string& bytes, bool atEnd, std::string& word);
