// How a cell's byte is stored in a document file. The reader skips whitespace, so the two
// whitespace bytes that a text holds most, space and LINE_BREAK, are stored as codes of their own.
#pragma once

#include <cstddef>

#include "document/char_cell.h"
#include "document/document_file.h"
#include "document/text_buffer.h"

// Each code is the byte plus a fixed shift, added under a mask of all ones or all zeros: the form
// that the loops below turn into the fewest vector instructions (a compare, an and and an add or
// subtract per code).
constexpr unsigned char SPACE_SHIFT = SPACE_CODE - ' ';
constexpr unsigned char LINE_BREAK_SHIFT = LINE_BREAK_CODE - LINE_BREAK;

constexpr unsigned char maskWhere(bool condition) {
    return static_cast<unsigned char>(-static_cast<int>(condition));
}

constexpr unsigned char encodeCell(unsigned char byte) {
    return static_cast<unsigned char>(byte + (maskWhere(byte == ' ') & SPACE_SHIFT) +
                                      (maskWhere(byte == LINE_BREAK) & LINE_BREAK_SHIFT));
}

constexpr unsigned char decodeCell(unsigned char code) {
    return static_cast<unsigned char>(code - (maskWhere(code == SPACE_CODE) & SPACE_SHIFT) -
                                      (maskWhere(code == LINE_BREAK_CODE) & LINE_BREAK_SHIFT));
}

static_assert(encodeCell(' ') == SPACE_CODE && encodeCell(LINE_BREAK) == LINE_BREAK_CODE &&
              encodeCell('a') == 'a' && encodeCell(CURSOR_MARK) == CURSOR_MARK);
static_assert(decodeCell(SPACE_CODE) == ' ' && decodeCell(LINE_BREAK_CODE) == LINE_BREAK &&
              decodeCell('a') == 'a' && decodeCell(CURSOR_MARK) == CURSOR_MARK);

// The bulk forms that save and load spend their time in.
void encodeCells(const CharCell* cells, std::size_t count, unsigned char* out);
void decodeCells(CharCell* cells, std::size_t count);
