// What the program wrote to the screen since it was last cleared, in the program's own bytes, as
// the console needs it to send a new screen as a change and to draw a screen again.
//
// Bounded however long the screen: of its bytes only the last ones are kept (between
// SCREEN_KEPT_LEAST and SCREEN_KEPT_MOST, thousands of rows), and of each whole block of
// SCREEN_BLOCK bytes a hash, which is enough to tell whether two screens agree where the bytes are
// gone. Rows are counted up to SCREEN_COUNTED_ROWS, which is more than any window shows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t SCREEN_BLOCK = 64 << 10;
constexpr std::size_t SCREEN_KEPT_LEAST = 512 << 10;
constexpr std::size_t SCREEN_KEPT_MOST = 1 << 20;
constexpr std::uint64_t SCREEN_COUNTED_ROWS = 1024;
// How many of a screen's first bytes are kept whatever its length: its header and banner.
constexpr std::size_t SCREEN_HEAD = 4096;

struct ScreenRecord {
    // Every byte written, kept or not.
    std::uint64_t size = 0;
    // The kept bytes are the record's from `keptStart` (a multiple of SCREEN_BLOCK) to its end, and
    // the screen writer's column there is `keptColumn` (0 to SCREEN_WIDTH). They stand at the
    // start of `storage`, which has room for SCREEN_KEPT_MOST + SCREEN_BLOCK bytes.
    std::uint64_t keptStart = 0;
    int keptColumn = 0;
    std::unique_ptr<char[]> storage;
    std::size_t keptSize = 0;
    // One for each whole block, taken while its bytes are fresh in the cache, and the screen
    // writer's column at the block's end.
    std::vector<std::uint64_t> blockHashes;
    std::vector<int> blockEndColumns;
    // The first SCREEN_HEAD bytes, or all of a shorter screen.
    std::string head;
    // The index of the row where the writing ended (a full row ends on that row: the next byte
    // begins the next), counted up to SCREEN_COUNTED_ROWS; and its column while rows are counted.
    std::uint64_t lastRow = 0;
    int column = 0;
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
// `end` bytes (from record's size to `end`), as far as it can be told from what `source` keeps:
// up to `end` when its kept bytes reach that far back, else up to the last whole block before it.
// Returns how many bytes were taken; none when record's bytes are not source's first ones.
std::uint64_t takeFromScreenRecord(ScreenRecord& record, const ScreenRecord& source,
                                   std::uint64_t end);
// Whether two records hold the same screen as far as they tell it.
bool sameScreenRecords(const ScreenRecord& one, const ScreenRecord& other);

// The kept bytes from `offset` (from keptStart to size) on.
std::string_view keptBytesFrom(const ScreenRecord& record, std::uint64_t offset);
// The screen writer's column before the byte at `offset`, from keptStart to size.
int columnAt(const ScreenRecord& record, std::uint64_t offset);

// Where the screen writer goes from the column `column` while it writes `bytes`: the rows that it
// begins, counted up to `rowLimit` and then no further, and the column that it ends in (which
// means nothing once the limit is reached).
struct LayoutEnd {
    std::uint64_t rows = 0;
    int column = 0;
};
LayoutEnd layOutEnd(std::string_view bytes, int column, std::uint64_t rowLimit);
