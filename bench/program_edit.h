// The text that a program should show while keys edit it at one place: the document's text, what
// was typed there and what Backspace took away, and the rows of an 80-column terminal that its
// end fills. The document's text is never copied, so that a key costs the benchmark nothing like
// what it costs the program at 64 MiB.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class EditedText {
  public:
    // Keys go in at `at`, a place in `text`, which must outlive this.
    EditedText(const std::string& text, std::size_t at) : original(text), place(at) {}

    // As a terminal sends keys: '\r' is a line break, 0x7F Backspace.
    void apply(char key);
    // Whether the Backspace just applied removed a line break.
    bool lastJoined() const { return joined; }
    // The mark `cells` places left of the keys' place (0: at it), as Left moves it; keys typed
    // while it is not at the keys' place are not modelled.
    void placeMarkBack(std::size_t cells) { markBack = cells; }
    std::size_t markPlacedBack() const { return markBack; }

    std::size_t size() const { return place - erased + typed.size() + original.size() - place; }
    // The last `count` bytes (fewer when the text is shorter), with `mark` at the place of the
    // keys when it is not 0.
    std::string tail(std::size_t count, char mark) const;
    // The line of the keys: left of them, and the one above.
    std::string lineBeforeKeys() const;
    std::string lineAboveKeys() const;
    // Whether there is a line above the one of the keys.
    bool hasLineAbove() const;

  private:
    static constexpr std::size_t LINES_NEAR_KEYS = 4096;

    // The last `count` bytes before the keys' place.
    std::string leftOfKeys(std::size_t count) const;
    std::string_view before() const { return std::string_view(original).substr(0, place - erased); }

    const std::string& original;
    std::size_t place;
    std::size_t erased = 0;
    std::string typed;
    bool joined = false;
    std::size_t markBack = 0;
};

constexpr char MARK_IN_ROWS = '?';

// The rows that `text` fills on a terminal of `columns`, each without its trailing blanks: a line
// of up to `columns` characters is one row, a longer one wraps. When `partial`, the text begins
// inside a line, whose rows are left out.
std::vector<std::string> rowsOf(std::string_view text, std::size_t columns, bool partial);

// Whether the last rows of `shown` are the last rows of `expected`, `count` of them (all of
// `expected` when it has fewer), trailing blanks aside.
bool sameLastRows(const std::vector<std::string>& shown, const std::vector<std::string>& expected,
                  std::size_t count);
