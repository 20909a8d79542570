#include "document/char_cell.h"

std::ostream& operator<<(std::ostream& stream, CharCell cell) {
    // Unformatted, so that no field width or fill of the stream can pad the byte.
    return stream.put(static_cast<char>(cell.getChar()));
}
