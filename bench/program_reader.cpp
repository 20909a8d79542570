#include "bench/program_reader.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "bench/program_terminal.h"

namespace {

constexpr std::size_t HISTORY = 512;
constexpr std::size_t CHUNK = 1 << 20;
// What one read takes at a limited rate: 4 ms worth at 1 MB/s.
constexpr std::size_t SLOW_CHUNK = 4096;
constexpr char MARK[] = "\xE2\x95\x91";
constexpr std::size_t MARK_LENGTH = sizeof MARK - 1;
// How the editor and the floor begin a screen: the cursor home, then the screen erased.
constexpr std::string_view CLEAR = "\x1b[H\x1b[2J";
// The mark as the console's own byte, for a console that writes the code page unconverted.
constexpr char RAW_MARK[] = "\xBA";

bool isFinalByte(unsigned char byte) {
    return byte >= 0x40 && byte <= 0x7E;
}

std::unique_ptr<TerminalEmulator> newEmulator() {
    return std::make_unique<TerminalEmulator>(TERMINAL_ROWS, TERMINAL_COLUMNS);
}

std::string rowText(const TerminalEmulator& emulator, int row) {
    std::string text;
    for (int column = 0; column < TERMINAL_COLUMNS; ++column) {
        std::uint32_t character = emulator.characterAt(row, column);
        text += character == 0 ? ' ' : character < 128 ? static_cast<char>(character) : '?';
    }
    return text;
}

std::vector<std::string> rowsOf(const TerminalEmulator& emulator) {
    std::vector<std::string> rows;
    for (int row = 0; row < TERMINAL_ROWS; ++row) {
        rows.push_back(rowText(emulator, row));
    }
    return rows;
}

// Whether `row` starts with `text` and holds nothing after it.
bool rowIs(const std::string& row, const std::string& text) {
    if (row.compare(0, text.size(), text) != 0) {
        return false;
    }
    return row.find_first_not_of(' ', text.size()) == std::string::npos;
}

// Whether the visible bytes before `data[at]` end with `tail`.
bool endsWithTail(const char* data, std::size_t at, const std::string& tail) {
    std::size_t start = at > HISTORY ? at - HISTORY : 0;
    std::string before = visibleText(std::string(data + start, at - start));
    return before.size() >= tail.size() &&
           before.compare(before.size() - tail.size(), std::string::npos, tail) == 0;
}

}  // namespace

std::string visibleText(const std::string& bytes) {
    std::string text;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        unsigned char byte = static_cast<unsigned char>(bytes[at]);
        if (byte == 0x1B && at + 1 < bytes.size()) {
            ++at;
            if (bytes[at] == '[') {
                while (at + 1 < bytes.size() &&
                       !isFinalByte(static_cast<unsigned char>(bytes[at + 1]))) {
                    ++at;
                }
                ++at;
            }
        } else if (byte != '\r' && byte != '\n') {
            text += static_cast<char>(byte);
        }
    }
    return text;
}

ScreenReader::ScreenReader(Telling how) : telling(how), buffer(HISTORY + CHUNK) {
    if (telling == Telling::Screen) {
        terminal = newEmulator();
    }
}

ScreenReader::~ScreenReader() = default;

Arrival ScreenReader::waitFor(int master, const Expectation& expected, Clock::time_point deadline) {
    lastMarkMatched = false;
    for (;;) {
        ssize_t length = read(master, buffer.data() + kept, rate == 0 ? CHUNK : SLOW_CHUNK);
        if (length > 0) {
            total += static_cast<std::uint64_t>(length);
            scanChunk(static_cast<std::size_t>(length), expected);
            if (rate != 0) {
                usleep(
                    static_cast<useconds_t>(static_cast<std::uint64_t>(length) * 1000000 / rate));
            }
            continue;
        }
        if (length < 0 && errno == EINTR) {
            continue;
        }
        if (length == 0 || errno != EAGAIN) {
            return Arrival::Ended;
        }
        bool arrived = telling == Telling::Screen && expected.marker.empty() ? screenShows(expected)
                                                                             : lastMarkMatched;
        if (arrived) {
            return Arrival::Whole;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return Arrival::TimedOut;
        }
        pollfd ready{master, POLLIN, 0};
        poll(&ready, 1, static_cast<int>(left.count()) + 1);
    }
}

void ScreenReader::scanChunk(std::size_t length, const Expectation& expected) {
    char* data = buffer.data();
    std::size_t end = kept + length;
    if (telling == Telling::Screen) {
        terminal->feed(std::string_view(data + kept, length));
    }
    if (!expected.marker.empty()) {
        findNeedle(end, expected.marker, nullptr);
    } else if (telling == Telling::Stream) {
        findNeedle(end, std::string_view(MARK, MARK_LENGTH), &expected.tail);
        findNeedle(end, std::string_view(RAW_MARK, 1), &expected.tail);
    }
    if (keeping) {
        keepChunk(data + kept, length);
    }
    std::size_t keep = std::min(end, HISTORY);
    std::memmove(data, data + end - keep, keep);
    kept = keep;
}

void ScreenReader::findNeedle(std::size_t end, std::string_view needle, const std::string* tail) {
    char* data = buffer.data();
    // A needle that began in the history but ends in this chunk is found too.
    std::size_t from = kept >= needle.size() - 1 ? kept - (needle.size() - 1) : 0;
    while (from < end) {
        void* found = memmem(data + from, end - from, needle.data(), needle.size());
        if (found == nullptr) {
            break;
        }
        std::size_t at = static_cast<std::size_t>(static_cast<char*>(found) - data);
        lastMarkMatched = tail == nullptr || endsWithTail(data, at, *tail);
        from = at + needle.size();
    }
}

bool ScreenReader::screenShows(const Expectation& expected) const {
    const CursorPosition cursor = terminal->cursor();
    if (cursor.column != static_cast<int>(expected.line.size()) || cursor.row < 1) {
        return false;
    }
    if (!rowIs(rowText(*terminal, cursor.row), expected.line) ||
        !rowIs(rowText(*terminal, cursor.row - 1), expected.above)) {
        return false;
    }
    if (expected.anywhere.empty()) {
        return true;
    }
    for (int row = 0; row < TERMINAL_ROWS; ++row) {
        if (rowText(*terminal, row).find(expected.anywhere) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void ScreenReader::keepScreen() {
    keeping = true;
    screenBytes.clear();
}

void ScreenReader::keepChunk(const char* data, std::size_t length) {
    std::size_t from = screenBytes.size() >= CLEAR.size() ? screenBytes.size() - CLEAR.size() : 0;
    screenBytes.append(data, length);
    std::size_t clear = std::string_view(screenBytes).substr(from).rfind(CLEAR);
    if (clear != std::string_view::npos) {
        screenBytes.erase(0, from + clear);
    }
}

void ScreenReader::switchToScreen() {
    if (terminal == nullptr) {
        terminal = newEmulator();
    }
    terminal->feed(screenBytes);
    screenBytes.clear();
    keeping = false;
    telling = Telling::Screen;
}

std::vector<std::string> ScreenReader::screenRows() const {
    if (telling == Telling::Screen) {
        return rowsOf(*terminal);
    }
    const std::unique_ptr<TerminalEmulator> emulator = newEmulator();
    emulator->feed(screenBytes);
    return rowsOf(*emulator);
}

std::string ScreenReader::recentOutput() const {
    std::string text;
    for (std::size_t at = 0; at < kept; ++at) {
        unsigned char byte = static_cast<unsigned char>(buffer[at]);
        if (byte >= 32 && byte < 127) {
            text += static_cast<char>(byte);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        }
    }
    return text;
}
