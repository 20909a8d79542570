// How a cell's byte is stored in a document file. The reader skips whitespace, so the two
// whitespace bytes that a text holds most, space and LINE_BREAK, are stored as codes of their own.
#pragma once

#include "document/document_file.h"
#include "document/text_buffer.h"

constexpr unsigned char encodeCell(unsigned char byte) {
    if (byte == ' ') {
        return SPACE_CODE;
    }
    if (byte == LINE_BREAK) {
        return LINE_BREAK_CODE;
    }
    return byte;
}

constexpr unsigned char decodeCell(unsigned char byte) {
    if (byte == SPACE_CODE) {
        return ' ';
    }
    if (byte == LINE_BREAK_CODE) {
        return LINE_BREAK;
    }
    return byte;
}
