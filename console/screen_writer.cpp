#include "console/screen_writer.h"

#include "console/code_page.h"
#include "console/console.h"

namespace {

// The row ends with the carriage return too, whatever the terminal's output modes say.
constexpr std::string_view NEW_ROW = "\r\n";

}  // namespace

void layOutBytes(ScreenWriter& writer, std::string_view bytes, std::string& terminalBytes) {
    for (const char byte : bytes) {
        // The new row of a full one is started only when something follows, so that a screen that
        // fills the terminal's last row does not scroll it.
        if (writer.column == SCREEN_WIDTH) {
            terminalBytes.append(NEW_ROW);
            writer.column = 0;
        }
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
