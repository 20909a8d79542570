#include "console/screen_writer.h"

#include <cstdint>
#include <cstring>

#include "console/code_page.h"
#include "console/console_constants.h"
#include "console/control_sequences.h"

namespace {

// Printable ASCII is its own glyph, one byte in UTF-8.
bool showsAsItself(char byte) {
    return byte >= 0x20 && byte < 0x7F;
}

// Whether all eight bytes of `word` show as themselves: none below 0x20 and none from 0x7F on.
bool allShowAsThemselves(std::uint64_t word) {
    constexpr std::uint64_t ONES = 0x0101010101010101;
    constexpr std::uint64_t HIGH_BITS = 0x8080808080808080;
    const std::uint64_t below = (word - 0x20 * ONES) & ~word;
    const std::uint64_t above = (word + ONES) | word;
    return ((below | above) & HIGH_BITS) == 0;
}

// How many bytes from `at` on show as themselves, at most `most`; eight at a time while it can.
std::size_t plainRun(std::string_view bytes, std::size_t at, std::size_t most) {
    std::size_t end = at;
    const std::size_t limit = bytes.size() - at < most ? bytes.size() : at + most;
    std::uint64_t word = 0;
    while (end + sizeof word <= limit) {
        std::memcpy(&word, bytes.data() + end, sizeof word);
        if (!allShowAsThemselves(word)) {
            break;
        }
        end += sizeof word;
    }
    while (end < limit && showsAsItself(bytes[end])) {
        ++end;
    }
    return end - at;
}

}  // namespace

void layOutBytes(ScreenWriter& writer, std::string_view bytes, std::string& terminalBytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        // The new row of a full one is started only when something follows, so that a screen that
        // fills the terminal's last row does not scroll it.
        if (writer.column == SCREEN_WIDTH) {
            terminalBytes.append(NEW_ROW);
            writer.column = 0;
        }
        // A document is mostly plain text: the part of a row that shows as itself goes out whole.
        const std::size_t run =
            plainRun(bytes, at, static_cast<std::size_t>(SCREEN_WIDTH - writer.column));
        if (run > 0) {
            terminalBytes.append(bytes.substr(at, run));
            writer.column += static_cast<int>(run);
            at += run;
            continue;
        }
        const char byte = bytes[at++];
        if (byte == '\n') {
            terminalBytes.append(NEW_ROW);
            writer.column = 0;
            continue;
        }
        const Glyph& glyph = glyphOf(static_cast<unsigned char>(byte));
        terminalBytes.append(glyph.bytes, glyph.length);
        ++writer.column;
    }
}
