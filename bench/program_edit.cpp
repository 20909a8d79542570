/*
 * Models a text under edit without changing the original: what shows is the original up to the
 * erased stretch, then the typed bytes, then the original from the keys' place on. Keys update
 * only the typed bytes and a count of erased ones, and the other methods piece together the ends
 * they need from those parts. Separate functions cut such a text into terminal rows and compare
 * rows from the bottom up.
 */
#include "bench/program_edit.h"

#include <algorithm>

void EditedText::apply(char key) {
    // Cleared on each key, so that the flag speaks of the latest one alone.
    joined = false;
    if (key != 0x7F) {
        typed += key == '\r' ? '\n' : key;
    } else if (!typed.empty()) {
        joined = typed.back() == '\n';
        typed.pop_back();
    } else if (erased < place) {
        // Typed bytes go first; after them Backspace eats the original leftwards. With place 5 and
        // 2 erased, the next byte to go is original[2]. At the start of the text nothing changes.
        joined = original[place - erased - 1] == '\n';
        ++erased;
    }
}

std::string EditedText::tail(std::size_t count, char mark) const {
    std::string text;
    const std::string_view after = std::string_view(original).substr(place);
    const std::string_view left = before();
    const std::size_t markLength = mark != 0 ? 1 : 0;
    std::size_t wanted = std::min(count, size() + markLength);
    text.reserve(wanted);
    // The pieces from the last backwards, each taken as far as still wanted.
    const std::size_t fromAfter = std::min(wanted, after.size());
    wanted -= fromAfter;
    const std::size_t fromMark = std::min(wanted, markLength);
    wanted -= fromMark;
    const std::size_t fromTyped = std::min(wanted, typed.size());
    wanted -= fromTyped;
    // What is still wanted fits in `left`, because the count was capped at the whole size plus the
    // mark.
    text.append(left.substr(left.size() - wanted));
    text.append(typed, typed.size() - fromTyped, fromTyped);
    text.append(fromMark, mark);
    const std::size_t markAt = text.size() - fromMark;
    // The mark was appended at the keys' place; the rotation carries it back over `markBack`
    // bytes. "cd?" with 1 back becomes "c?d".
    if (fromMark != 0 && markBack <= markAt) {
        std::rotate(text.begin() + static_cast<std::ptrdiff_t>(markAt - markBack),
                    text.begin() + static_cast<std::ptrdiff_t>(markAt), text.end());
    }
    text.append(after.substr(after.size() - fromAfter));
    return text;
}

std::string EditedText::leftOfKeys(std::size_t count) const {
    const std::string_view left = before();
    const std::size_t fromTyped = std::min(count, typed.size());
    const std::size_t fromLeft = std::min(count - fromTyped, left.size());
    std::string text(left.substr(left.size() - fromLeft));
    text.append(typed, typed.size() - fromTyped, fromTyped);
    return text;
}

// The lines are short: a few kilobytes hold the two of them.
std::string EditedText::lineBeforeKeys() const {
    const std::string left = leftOfKeys(LINES_NEAR_KEYS);
    const std::size_t lineStart = left.rfind('\n');
    return lineStart == std::string::npos ? left : left.substr(lineStart + 1);
}

std::string EditedText::lineAboveKeys() const {
    const std::string left = leftOfKeys(LINES_NEAR_KEYS);
    const std::size_t lineStart = left.rfind('\n');
    // A break at 0 has an empty line above it, and `lineStart - 1` would wrap round and search
    // from the end.
    if (lineStart == std::string::npos || lineStart == 0) {
        return {};
    }
    const std::size_t aboveStart = left.rfind('\n', lineStart - 1);
    const std::size_t from = aboveStart == std::string::npos ? 0 : aboveStart + 1;
    return left.substr(from, lineStart - from);
}

// Searches all the text before the keys, not just the nearby bytes, so it can tell an empty line
// above from none.
bool EditedText::hasLineAbove() const {
    return before().find('\n') != std::string_view::npos || typed.find('\n') != std::string::npos;
}

std::vector<std::string> rowsOf(std::string_view text, std::size_t columns, bool partial) {
    std::vector<std::string> rows;
    std::size_t start = 0;
    if (partial) {
        const std::size_t firstBreak = text.find('\n');
        start = firstBreak == std::string_view::npos ? text.size() : firstBreak + 1;
    }
    for (;;) {
        const std::size_t lineBreak = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, lineBreak - start);
        // Runs at least once, so an empty line still gives a row. At 80 columns, 170 characters
        // give rows of 80, 80 and 10, and 160 give just two. `columns` must be above 0, or the
        // line would never shrink.
        do {
            std::string row(line.substr(0, columns));
            row.erase(row.find_last_not_of(' ') + 1);
            rows.push_back(row);
            line.remove_prefix(std::min(columns, line.size()));
        } while (!line.empty());
        if (lineBreak == text.size()) {
            return rows;
        }
        start = lineBreak + 1;
    }
}

bool sameLastRows(const std::vector<std::string>& shown, const std::vector<std::string>& expected,
                  std::size_t count) {
    count = std::min(count, expected.size());
    if (shown.size() < count) {
        return false;
    }
    for (std::size_t at = 1; at <= count; ++at) {
        std::string row = shown[shown.size() - at];
        // Only the shown row is trimmed here; the expected ones must come trimmed, as rowsOf
        // leaves them.
        row.erase(row.find_last_not_of(' ') + 1);
        if (row != expected[expected.size() - at]) {
            return false;
        }
    }
    return true;
}
