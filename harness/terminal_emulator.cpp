/*
 * Runs terminal output through libvterm and reads the resulting screen back as UTF-8 text. Bytes
 * enter through feed, which holds back an unfinished tail in `pending` and passes the rest on
 * through writeWhole. While libvterm parses them, its callbacks update the cursor's visibility,
 * collect rows pushed off the top and forward the terminal's replies. The reading methods ask
 * libvterm for its current cells, so they don't reflect bytes still pending.
 */
#include "harness/terminal_emulator.h"

#include <vterm.h>

#include <algorithm>
#include <utility>

namespace {

constexpr std::string_view ERASE_SCROLLBACK = "\x1b[3J";
// libvterm runs out of stack when it is given megabytes in one call.
constexpr std::size_t PIECE = 4096;

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of `bytes` without an unfinished UTF-8 sequence at its end.
std::size_t wholeUtf8Length(std::string_view bytes) {
    // After the loop `lead` is one past the byte that may begin the last character. At most three
    // continuation bytes are stepped over, as many as the longest sequence has.
    std::size_t lead = bytes.size();
    while (lead > 0 && bytes.size() - lead < 3 &&
           isContinuation(static_cast<unsigned char>(bytes[lead - 1]))) {
        --lead;
    }
    if (lead == 0) {
        return bytes.size();
    }
    const auto first = static_cast<unsigned char>(bytes[lead - 1]);
    // An ASCII byte, or a fourth continuation byte in a row: no sequence is open here, so nothing
    // is held back.
    if (first < 0xC0) {
        return bytes.size();
    }
    // For 'a' E2 82, `lead` stops at 2 and E2 calls for 3 bytes; only 2 are there, so the result
    // is 1 and both wait for the next call.
    const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
    return bytes.size() - (lead - 1) < length ? lead - 1 : bytes.size();
}

// The length of `bytes` without a beginning of ESC [ 3 J at its end.
std::size_t withoutStartOfErase(std::string_view bytes) {
    // Starts one short of the full sequence, since feed handles a complete one itself. "ab"
    // followed by ESC [ matches at length 2 and gives 2.
    for (std::size_t length = ERASE_SCROLLBACK.size() - 1; length > 0; --length) {
        if (bytes.size() >= length &&
            bytes.substr(bytes.size() - length) == ERASE_SCROLLBACK.substr(0, length)) {
            return bytes.size() - length;
        }
    }
    return bytes.size();
}

void appendUtf8(std::string& text, std::uint32_t c) {
    if (c < 0x80) {
        text.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        text.push_back(static_cast<char>(0xC0 | (c >> 6)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        text.push_back(static_cast<char>(0xE0 | (c >> 12)));
        text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        text.push_back(static_cast<char>(0xF0 | (c >> 18)));
        text.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// A row of cells in UTF-8, without its trailing blanks.
std::string textOf(const VTermScreenCell* cells, int count) {
    std::string line;
    std::size_t kept = 0;
    for (int column = 0; column < count; ++column) {
        const VTermScreenCell& cell = cells[column];
        if (cell.chars[0] == 0) {
            if (cell.width == 0) {
                continue;  // the right half of a wide character
            }
            // Holds the column for text further right; `kept` does not move, so empty cells at the
            // end are cut off again. A space that was really written has a character and stays.
            line.push_back(' ');
            continue;
        }
        for (int at = 0; at < VTERM_MAX_CHARS_PER_CELL && cell.chars[at] != 0; ++at) {
            appendUtf8(line, cell.chars[at]);
        }
        kept = line.size();
    }
    line.resize(kept);
    return line;
}

}  // namespace

// libvterm calls these plain functions with the `user` pointer given at registration, here the
// TerminalEmulator itself.
struct EmulatorCallbacks {
    static int noteProperty(VTermProp property, VTermValue* value, void* user) {
        if (property == VTERM_PROP_CURSORVISIBLE) {
            static_cast<TerminalEmulator*>(user)->cursorShown = value->boolean != 0;
        }
        return 1;
    }

    // Turned into text at once, because the cells are libvterm's and may be gone after the call.
    static int keepPushedRow(int columns, const VTermScreenCell* cells, void* user) {
        static_cast<TerminalEmulator*>(user)->pushedRows.push_back(textOf(cells, columns));
        return 1;
    }

    // Runs inside vterm_input_write, hence in the middle of feed; `bytes` is to be used only
    // during the call. Replies are dropped while no function is set.
    static void answer(const char* bytes, std::size_t count, void* user) {
        const auto& answered = static_cast<TerminalEmulator*>(user)->answered;
        if (answered) {
            answered(std::string_view(bytes, count));
        }
    }
};

namespace {

// libvterm keeps a pointer to the table it is given, so both tables must outlive every emulator.
// They differ only in the entry for pushed rows.
const VTermScreenCallbacks DROPPING_SCROLLBACK = {
    nullptr, nullptr, nullptr, EmulatorCallbacks::noteProperty, nullptr, nullptr, nullptr, nullptr,
};
const VTermScreenCallbacks KEEPING_SCROLLBACK = {
    nullptr,
    nullptr,
    nullptr,
    EmulatorCallbacks::noteProperty,
    nullptr,
    nullptr,
    EmulatorCallbacks::keepPushedRow,
    nullptr,
};

}  // namespace

TerminalEmulator::TerminalEmulator(int rows, int columns, Scrollback scrollback)
    : height(rows), width(columns), keeping(scrollback) {
    terminal = vterm_new(rows, columns);
    vterm_set_utf8(terminal, 1);
    vterm_output_set_callback(terminal, EmulatorCallbacks::answer, this);
    screen = vterm_obtain_screen(terminal);
    vterm_screen_set_callbacks(
        screen, keeping == Scrollback::Kept ? &KEEPING_SCROLLBACK : &DROPPING_SCROLLBACK, this);
    // Comes after the callbacks are registered, so that the properties set by the reset are
    // reported to them. The screen must be reset before it is used.
    vterm_screen_reset(screen, 1);
}

TerminalEmulator::~TerminalEmulator() {
    // The screen belongs to the terminal and goes with it.
    vterm_free(terminal);
}

void TerminalEmulator::answerWith(std::function<void(std::string_view)> answer) {
    answered = std::move(answer);
}

void TerminalEmulator::feed(std::string_view bytes) {
    std::string joined;
    // `bytes` may view `joined` from here on, so `joined` has to live until the end of the
    // function.
    if (!pending.empty()) {
        joined = pending;
        joined += bytes;
        bytes = joined;
    }
    std::size_t whole = wholeUtf8Length(bytes);
    if (keeping == Scrollback::Kept) {
        // With x ESC [ fed first and 3Jy next, the first call writes x and keeps ESC [; the second
        // finds the whole sequence in the joined bytes.
        whole = withoutStartOfErase(bytes.substr(0, whole));
    }
    std::string rest(bytes.substr(whole));
    bytes = bytes.substr(0, whole);
    for (;;) {
        const std::size_t erase =
            keeping == Scrollback::Kept ? bytes.find(ERASE_SCROLLBACK) : std::string_view::npos;
        const std::size_t end =
            erase == std::string_view::npos ? bytes.size() : erase + ERASE_SCROLLBACK.size();
        // The erase sequence is written together with what precedes it before the rows are
        // cleared: rows pushed by the earlier bytes are dropped, those pushed by later bytes stay.
        writeWhole(bytes.substr(0, end));
        if (erase == std::string_view::npos) {
            break;
        }
        pushedRows.clear();
        bytes.remove_prefix(end);
    }
    pending = std::move(rest);
}

// In pieces, each ending with a whole character.
void TerminalEmulator::writeWhole(std::string_view bytes) {
    while (!bytes.empty()) {
        std::size_t piece = std::min(PIECE, bytes.size());
        // Grows the piece past the limit until the next byte begins a character, by at most 3
        // bytes in valid UTF-8.
        while (piece < bytes.size() && isContinuation(static_cast<unsigned char>(bytes[piece]))) {
            ++piece;
        }
        vterm_input_write(terminal, bytes.data(), piece);
        bytes.remove_prefix(piece);
    }
}

void TerminalEmulator::resize(int rows, int columns) {
    // row and window take their bounds from these two, so they must change together with
    // libvterm's own size.
    height = rows;
    width = columns;
    vterm_set_size(terminal, rows, columns);
}

// Gives 0 for an empty cell, and only the first code point where combining characters follow.
std::uint32_t TerminalEmulator::characterAt(int rowIndex, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{rowIndex, column}, &cell);
    return cell.chars[0];
}

std::string TerminalEmulator::row(int index) const {
    std::vector<VTermScreenCell> cells(static_cast<std::size_t>(width));
    for (int column = 0; column < width; ++column) {
        vterm_screen_get_cell(screen, VTermPos{index, column},
                              &cells[static_cast<std::size_t>(column)]);
    }
    return textOf(cells.data(), width);
}

std::vector<std::string> TerminalEmulator::window() const {
    std::vector<std::string> rows;
    for (int index = 0; index < height; ++index) {
        rows.push_back(row(index));
    }
    return rows;
}

std::string TerminalEmulator::windowText() const {
    std::string text;
    for (const std::string& line : window()) {
        text += line;
        text += '\n';
    }
    return text;
}

// Asks the parser's state rather than the screen; both numbers count from 0.
CursorPosition TerminalEmulator::cursor() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(terminal), &position);
    return CursorPosition{position.row, position.col};
}
