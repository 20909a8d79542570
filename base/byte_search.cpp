#include "base/byte_search.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint64_t ONES = 0x0101010101010101;
constexpr std::uint64_t HIGH_BITS = 0x8080808080808080;

// Whether one of the eight bytes of `word` is zero; exact, with no false alarm: the lowest zero
// byte borrows through no byte below it.
bool hasZeroByte(std::uint64_t word) {
    return ((word - ONES) & ~word & HIGH_BITS) != 0;
}

}  // namespace

std::size_t lastIndexOf(std::string_view bytes, char byte) {
    const std::uint64_t pattern = ONES * static_cast<unsigned char>(byte);
    std::size_t end = bytes.size();
    for (; end >= sizeof(std::uint64_t); end -= sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + end - sizeof word, sizeof word);
        if (hasZeroByte(word ^ pattern)) {
            break;
        }
    }
    while (end > 0) {
        --end;
        if (bytes[end] == byte) {
            return end;
        }
    }
    return std::string_view::npos;
}
