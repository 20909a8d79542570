// One character of a document: a single byte of the console's code page.
#pragma once

#include <ostream>

class CharCell {
  public:
    CharCell() = default;
    explicit CharCell(unsigned char value) : byte(value) {}

    unsigned char getChar() const { return byte; }
    void setChar(unsigned char newByte) { byte = newByte; }

  private:
    unsigned char byte = ' ';
};

// Writes the cell's byte as one character, unchanged.
std::ostream& operator<<(std::ostream& stream, CharCell cell);
