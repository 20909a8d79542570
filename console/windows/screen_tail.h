// What the Windows console keeps of the screen drawn since the last clear, so that it can lay out
// the rows that the console's buffer holds without the whole screen, and so that a new screen can
// take its first bytes from the one before: the screen's last bytes (enough for more rows than the
// buffer has), where the screen writer stood where they begin, and where it stood at every
// TAIL_CHECKPOINT bytes before them. Bounded however long the screen; every byte is laid out once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/text_edit.h"

constexpr std::uint64_t TAIL_CHECKPOINT = 64 << 10;
// How many of a screen's first bytes are kept whatever its length: its header and banner.
constexpr std::size_t TAIL_HEAD = 4096;

// Where the screen writer stands after the first `offset` bytes of a screen: on row `row`
// (counted from the screen's first), `column` columns of it filled (0 to SCREEN_WIDTH).
struct LayoutPoint {
    std::uint64_t offset = 0;
    std::uint64_t row = 0;
    int column = 0;
};

struct ScreenTail {
    // Bytes kept at least, once the screen has so many; at most twice as many are.
    std::size_t least = 0;
    // The first TAIL_HEAD bytes, or all of a shorter screen.
    std::string head;
    // The kept bytes, the screen's from `start` to its end.
    LayoutPoint start;
    std::string bytes;
    // Every TAIL_CHECKPOINT bytes before `start`. The rows are counted from where the screen's
    // bytes were last laid out: after an edit before `start` they need not be the screen's own,
    // only consistent among the kept bytes, which hold more rows than the buffer.
    std::vector<LayoutPoint> checkpoints;
};

// The bytes that hold more rows than `rows` for certain: a row takes at most SCREEN_WIDTH bytes
// and a newline.
std::size_t tailBytesFor(int rows);

// Starts the tail of a new screen, which keeps at least `least` bytes.
void startScreenTail(ScreenTail& tail, std::size_t least);
void addToScreenTail(ScreenTail& tail, std::string_view bytes);
// Takes a typed byte off again. False when none is kept or the last is a newline.
bool dropLastOfScreenTail(ScreenTail& tail);
std::uint64_t screenTailSize(const ScreenTail& tail);

// Where the writer goes from `from` over `bytes`.
LayoutPoint layOutTo(LayoutPoint from, std::string_view bytes);
// Where the screen ends.
LayoutPoint screenTailEnd(const ScreenTail& tail);

// `tail` holds the first bytes of a new screen, which are those of `last`'s too, and the next
// ones up to `end` are the same as well: makes `tail` hold what `last` keeps of them, as far as
// it can be told, so that the new screen goes on from there and its tail still reaches back
// `least` bytes once it is drawn. Returns the size that `tail` then has; its size before when it
// takes nothing.
std::uint64_t takeFromLastTail(ScreenTail& tail, const ScreenTail& last, std::uint64_t end);
// `tail` holds the first bytes of a new screen, which are those of `last`'s too, and `last` ended
// with a text of `drawnCells` cells: makes `tail` hold what `last` keeps of the screen with
// `edits` applied to that text, and true. False, with `tail` as it was, where that cannot be told
// from what `last` keeps (an edit before its kept bytes that may change where they begin on a
// row).
bool editLastTail(ScreenTail& tail, const ScreenTail& last, std::uint64_t drawnCells,
                  const TextEdit* edits, std::size_t count);
// Applies one edit to the bytes of a whole screen whose text begins at `textStart`.
void applyEdit(std::string& bytes, std::uint64_t textStart, const TextEdit& edit);
