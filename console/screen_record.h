// What the program wrote to the screen since it was last cleared, in the program's own bytes, as
// the console needs it to send a new screen as a change and to draw a screen again.
//
// Bounded however long the screen: of its bytes only its first ones (the head) and its last ones
// are kept (between SCREEN_KEPT_LEAST and SCREEN_KEPT_MOST, thousands of rows), which is all that
// a terminal is ever sent of it. Rows are counted up to SCREEN_COUNTED_ROWS, which is more than any
// window shows.
//
// A record is made either from every byte of a screen, as the program writes it, or from the record
// of the screen before and the cells that a key changed (applyScreenEdit): the bytes after the
// change are the same ones a cell further on or back, so nothing of them is written, copied anew or
// laid out again but the line of the change.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/text_edit.h"

constexpr std::size_t SCREEN_BLOCK = 64 << 10;
constexpr std::size_t SCREEN_KEPT_LEAST = 512 << 10;
constexpr std::size_t SCREEN_KEPT_MOST = 1 << 20;
constexpr std::uint64_t SCREEN_COUNTED_ROWS = 1024;
// How many of a screen's first bytes are kept whatever its length: its header and banner.
constexpr std::size_t SCREEN_HEAD = 4096;
// Of a long screen the whole screen is sent from a row that stays where it is (with the bytes
// around it) while keys change the screen, as long as it leaves between these many bytes to the
// end; see wholeScreenStart.
constexpr std::uint64_t SCREEN_SHOWN_LEAST = 448 << 10;
constexpr std::uint64_t SCREEN_SHOWN_MOST = 576 << 10;

struct ScreenRecord {
    // Every byte written, kept or not.
    std::uint64_t size = 0;
    // The kept bytes are the record's from `keptStart` to its end; the line that the byte at
    // `keptStart` belongs to begins at `keptLineStart` (0 for the screen's first line), which tells
    // the screen writer's column there. They stand at the start of `storage`, which has room for
    // SCREEN_KEPT_MOST + SCREEN_BLOCK bytes.
    std::uint64_t keptStart = 0;
    std::uint64_t keptLineStart = 0;
    std::unique_ptr<char[]> storage;
    std::size_t keptSize = 0;
    // The screen's first bytes, up to SCREEN_HEAD: all of them when it was written whole, fewer
    // after a key erased some in a long screen (they fill up again with the next whole one).
    std::string head;
    // The index of the row where the writing ended (a full row ends on that row: the next byte
    // begins the next), counted up to SCREEN_COUNTED_ROWS; and its column while rows are counted.
    std::uint64_t lastRow = 0;
    int column = 0;
    // Where the whole screen begins once a key's change has kept it from the screen before; none
    // for a screen written whole, whose start follows from its size.
    std::optional<std::uint64_t> fixedStart;
};

// Starts the record of a new screen. Its memory stays for reuse.
void startScreenRecord(ScreenRecord& record);
void recordScreenBytes(ScreenRecord& record, std::string_view bytes);

// Where the next bytes of the screen can be written in place, so that a long screen is not
// copied into the record from a buffer of its own: at least one byte, up to the end of the block
// that they fall in. takeScreenBytes then takes in the first `count` of them.
struct ScreenRoom {
    char* bytes = nullptr;
    std::size_t size = 0;
};
ScreenRoom roomForScreenBytes(ScreenRecord& record);
void takeScreenBytes(ScreenRecord& record, std::size_t count);
// Takes the last byte, which is no newline, off the record again: a typed byte that was erased.
// False when the record keeps no byte.
bool dropLastScreenByte(ScreenRecord& record);

// Makes `record`, which holds the first bytes of a screen, hold what `source` holds of its first
// `end` bytes (from record's size to `end`), where what `source` keeps is enough for the rest of
// the screen to be recorded as the whole screen would be: up to `end` when its kept bytes reach far
// enough back, else nothing. Returns how many bytes were taken; none when record's bytes are not
// source's first ones.
std::uint64_t takeFromScreenRecord(ScreenRecord& record, const ScreenRecord& source,
                                   std::uint64_t end);

// Makes `record`, which holds the first bytes of a screen, the whole of `source` (whose first bytes
// they are) so that edits can be applied to it; false, with nothing changed, when they are not.
bool copyScreenRecord(ScreenRecord& record, const ScreenRecord& source);
// Applies `edit`, whose `at` is an offset of the screen, to the whole screen that `record` holds;
// false when the record cannot tell what the screen is after it (the line break before its kept
// bytes erased, or too few bytes left to show whole), and the record is then to be made again from
// the screen's bytes.
bool applyScreenEdit(ScreenRecord& record, const TextEdit& edit);
// How many cells of the text before `edit` it replaces: none for an insert, one for an erase, two
// for a swap.
std::uint64_t cellsReplacedBy(const TextEdit& edit);

// Where the whole screen's bytes begin: the first row of a short screen; of a long one a row that
// leaves between SCREEN_SHOWN_LEAST and SCREEN_SHOWN_MOST bytes after it. A screen written whole
// begins at the first row that starts in its last SCREEN_KEPT_LEAST bytes counted from a multiple
// of SCREEN_BLOCK; a screen kept from the one before begins at the same row as that one, moved with
// the bytes before it, and only once that leaves too many or too few bytes after it where a screen
// written whole of its size would. So typing, wherever it is, moves the start only every
// SCREEN_SHOWN_MOST - SCREEN_SHOWN_LEAST bytes that it adds or takes after it.
std::uint64_t wholeScreenStart(const ScreenRecord& record);

// Whether `record` holds the screen whose bytes are `bytes`: the same bytes where it keeps them,
// rows and columns, and a whole screen that starts on a row of it. For checking a record that was
// kept from another against the whole screen.
bool screenRecordIs(const ScreenRecord& record, std::string_view bytes);

// The kept bytes from `offset` (from keptStart to size) on.
std::string_view keptBytesFrom(const ScreenRecord& record, std::uint64_t offset);
// The screen writer's column before the byte at `offset`, from keptStart to size.
int columnAt(const ScreenRecord& record, std::uint64_t offset);
// The first row that begins at `offset` or after it, from keptStart to size.
std::uint64_t rowStartFrom(const ScreenRecord& record, std::uint64_t offset);

// Where the screen writer goes from the column `column` while it writes `bytes`: the rows that it
// begins, counted up to `rowLimit` and then no further, and the column that it ends in (which
// means nothing once the limit is reached).
struct LayoutEnd {
    std::uint64_t rows = 0;
    int column = 0;
};
LayoutEnd layOutEnd(std::string_view bytes, int column, std::uint64_t rowLimit);
