// How a cell's byte is stored in a document file. The reader skips whitespace, so the two
// whitespace bytes that a text holds most, space and LINE_BREAK, are stored as codes of their own.
#pragma once

#include <cstddef>

#include "document/char_cell.h"
#include "document/document_file.h"
#include "document/text_buffer.h"

// Written as sums rather than choices so that the loops below become a compare, an and and an add
// per vector.
constexpr unsigned char encodeCell(unsigned char byte) {
    constexpr unsigned char SPACE_SHIFT = SPACE_CODE - ' ';
    constexpr unsigned char LINE_BREAK_SHIFT = LINE_BREAK_CODE - LINE_BREAK;
    return static_cast<unsigned char>(byte + (byte == ' ' ? SPACE_SHIFT : 0) +
                                      (byte == LINE_BREAK ? LINE_BREAK_SHIFT : 0));
}

constexpr unsigned char decodeCell(unsigned char byte) {
    constexpr unsigned char SPACE_SHIFT = SPACE_CODE - ' ';
    constexpr unsigned char LINE_BREAK_SHIFT = LINE_BREAK_CODE - LINE_BREAK;
    return static_cast<unsigned char>(byte - (byte == SPACE_CODE ? SPACE_SHIFT : 0) -
                                      (byte == LINE_BREAK_CODE ? LINE_BREAK_SHIFT : 0));
}

// The bulk forms that save and load spend their time in.
void encodeCells(const CharCell* cells, std::size_t count, unsigned char* out);
void decodeCells(CharCell* cells, std::size_t count);
