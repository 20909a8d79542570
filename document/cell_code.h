// How a cell's byte is stored in a document file. The reader skips whitespace, so the two
// whitespace bytes that a text holds most, space and LINE_BREAK, are stored as codes of their own.
#pragma once

#include <cstddef>

#include "document/char_cell.h"
#include "document/document_file.h"
#include "document/text_buffer.h"

// Written as two independent selections, which the loops below turn into a compare and a blend
// per code and vector.
constexpr unsigned char encodeCell(unsigned char byte) {
    unsigned char code = byte;
    code = byte == ' ' ? SPACE_CODE : code;
    code = byte == LINE_BREAK ? LINE_BREAK_CODE : code;
    return code;
}

constexpr unsigned char decodeCell(unsigned char code) {
    unsigned char byte = code;
    byte = code == SPACE_CODE ? static_cast<unsigned char>(' ') : byte;
    byte = code == LINE_BREAK_CODE ? LINE_BREAK : byte;
    return byte;
}

// The bulk forms that save and load spend their time in.
void encodeCells(const CharCell* cells, std::size_t count, unsigned char* out);
void decodeCells(CharCell* cells, std::size_t count);
