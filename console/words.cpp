/*
 * Trims and cuts the caller's string in place, so an unfinished word waits at its front between
 * calls.
 */
#include "console/words.h"

namespace {

bool isWordSpace(char byte) {
    return byte == ' ' || (byte >= 9 && byte <= 13);
}

}  // namespace

bool takeWord(std::string& bytes, bool atEnd, std::string& word) {
    std::size_t start = 0;
    while (start < bytes.size() && isWordSpace(bytes[start])) {
        ++start;
    }
    bytes.erase(0, start);
    std::size_t end = 0;
    while (end < bytes.size() && !isWordSpace(bytes[end])) {
        ++end;
    }
    // With "ab" and atEnd false, end is 2, the size, so the word may still grow; "ab " yields
    // "ab".
    if (end == 0 || (end == bytes.size() && !atEnd)) {
        return false;
    }
    word.assign(bytes, 0, end);
    bytes.erase(0, end);
    return true;
}
