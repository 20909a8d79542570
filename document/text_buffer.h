// The document in memory: one run of cells with the cursor mark standing among them.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "document/cell_array.h"
#include "document/char_cell.h"
#include "document/file_system.h"

// The byte in the cell at the cursor; the console shows it as a double vertical line.
constexpr unsigned char CURSOR_MARK = 0xBA;
// The only line separator inside a text.
constexpr unsigned char LINE_BREAK = 13;

// Invariant: size >= 1, 0 <= cursor < size, cells[cursor] holds CURSOR_MARK. Every change of size
// allocates an array of exactly the new size. A buffer is never copied.
class TextBuffer {
  public:
    TextBuffer();
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    // Puts `byte` in front of the mark. Leaves the buffer as it was when the text cannot grow
    // (no memory, or size at its limit).
    void insert(unsigned char byte);
    // Removes the byte in front of the mark; nothing at the start of the text, nor when the
    // smaller array cannot be had.
    void eraseBeforeCursor();
    // 'L' swaps the mark with the cell on its left, 'P' with the one on its right.
    void move(unsigned char direction);
    std::int32_t getSize() const { return size; }

    // The document file reads and replaces the fields directly.
    OwnedCells cells;
    std::int32_t size;
    std::int32_t cursor;
    // A fingerprint of the text (the mark's place with it) as it was last loaded from or saved to
    // the document's file; none while neither has happened.
    std::optional<std::uint64_t> textOnDisk;
    // The file as this run last read or wrote it, and the name that it did so under; none for a
    // document that the run has not yet read or saved, whose first save replaces any file of its
    // name.
    std::optional<std::pair<std::string, FileStamp>> fileOnDisk;
};

// Makes `snapshot` hold the text, the mark and the fingerprint on disk of `buffer` as they are
// now, to be read on another thread while `buffer` goes on: a large array is shared, and `buffer`
// copies it before it next changes it in place; a small one is copied. False, with `snapshot` as
// it was, when memory for the copy cannot be had.
bool takeSnapshot(const TextBuffer& buffer, TextBuffer& snapshot);

// A fingerprint of the text with the mark's place: the same for the same document, different for
// any other as nearly always as two random 64-bit numbers are.
std::uint64_t fingerprintOf(const TextBuffer& buffer);

// Notes that the buffer's text and mark are what the document's file now holds.
void noteTextOnDisk(TextBuffer& buffer);
// Notes the file that the buffer was just read from or written to under `fileSystemName`.
void noteFileOnDisk(TextBuffer& buffer, const std::string& fileSystemName);
// Whether the file under `fileSystemName` is no longer the one that the buffer was last read from
// or written to under that name: another program put another file there, or changed it. False
// for a name that the buffer was never read from or written to, and for a file that is gone.
bool fileChangedOnDisk(const TextBuffer& buffer, const std::string& fileSystemName);
// Whether the text or the mark's place differs from what was last loaded or saved; true for a
// text that never was.
bool differsFromTextOnDisk(const TextBuffer& buffer);

// Writes every cell; a LINE_BREAK as a newline followed by a flush. Nothing after the last cell.
std::ostream& print(std::ostream& stream, const TextBuffer& buffer);
// As print, from the cell `from` on.
std::ostream& printFrom(std::ostream& stream, const TextBuffer& buffer, std::int32_t from);
inline std::ostream& operator<<(std::ostream& stream, const TextBuffer& buffer) {
    return print(stream, buffer);
}
