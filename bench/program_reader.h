// The reader: drains a program's terminal as fast as it can and tells when an expected screen has
// arrived whole.
//
// Two ways of telling, chosen per program:
// - Stream, for programs that redraw the whole screen and end it with the text and the cursor mark
//   (the editor and the floor): the terminal's bytes are scanned for the mark (U+2551, E2 95 91 in
//   UTF-8; the texts are ASCII, so it stands nowhere else), and the visible bytes right before it
//   must end with the expected text. (A console that writes its code page unconverted sends the
//   mark as the byte 0xBA; that is taken too.) The mark comes last in the frame, and the terminal
//   keeps bytes in order, so the whole frame is in when the mark is. The scan costs one memmem over
//   each chunk read, far below what the terminal itself costs per byte.
// - Screen, for programs that redraw only what changed (nano, and the editor after its first
//   screen): every byte goes through libvterm, and the emulated screen must show the expected row
//   at the cursor. Such programs write a few dozen bytes per key, so emulating them costs
//   microseconds. The editor's first screen is whole and can be megabytes: it is told by its mark,
//   and emulated afterwards, untimed (switchToScreen).
// Either way the screen counts as arrived only once the terminal has nothing more to give at that
// moment, so a screen that comes in several writes is not taken for whole halfway.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "harness/terminal_emulator.h"

using Clock = std::chrono::steady_clock;

enum class Telling { Stream, Screen };

// What the screen shows once it has arrived whole.
struct Expectation {
    // Stream: the visible text (line breaks and control sequences left out) that ends right before
    // the mark.
    std::string tail;
    // Either way: when not empty, a text to wait for in the bytes that arrive, in place of the
    // mark and its tail or of the screen (a menu's last words).
    std::string marker;
    // Screen: the cursor's row left of the cursor, which stands right after it.
    std::string line;
    // Screen: the row above the cursor.
    std::string above;
    // Screen: a text that some row must show, or empty.
    std::string anywhere;
};

enum class Arrival { Whole, TimedOut, Ended };

class ScreenReader {
  public:
    explicit ScreenReader(Telling telling);
    ~ScreenReader();
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    // Reads `master` until `expected` has arrived whole, or until `deadline`, or until the program
    // has closed the terminal.
    Arrival waitFor(int master, const Expectation& expected, Clock::time_point deadline);

    std::uint64_t bytesRead() const { return total; }

    // From now on, drains the terminal at no more than `bytesPerSecond` (0: as fast as it can),
    // as a slow link would.
    void limitRate(std::size_t bytesPerSecond) { rate = bytesPerSecond; }
    // From now on tells by the screen: the emulator is first given the screen kept so far (see
    // keepScreen), untimed.
    void switchToScreen();

    // Stream: from now on, keeps what arrives from the last clearing of the screen on.
    void keepScreen();
    // The rows that an 80 by 25 terminal shows after what was kept (Stream; emulated once, when
    // asked: a check, not a timing) or now (Screen), each 80 columns wide, with every character
    // beyond ASCII as '?'.
    std::vector<std::string> screenRows() const;
    // The last bytes read, made printable, for telling what went wrong.
    std::string recentOutput() const;

  private:
    // Feeds the chunk just read to the emulator, or finds the marks in it.
    void scanChunk(std::size_t length, const Expectation& expected);
    // Finds `needle` in the buffer up to `end`; when `tail` is given, the visible text before the
    // needle must end with it.
    void findNeedle(std::size_t end, std::string_view needle, const std::string* tail);
    // Adds a chunk to the kept screen, dropping what came before a clearing in it.
    void keepChunk(const char* data, std::size_t length);
    bool screenShows(const Expectation& expected) const;

    Telling telling;
    std::unique_ptr<TerminalEmulator> terminal;
    // The last bytes of earlier reads, then the chunk just read.
    std::vector<char> buffer;
    std::size_t kept = 0;
    std::uint64_t total = 0;
    // Whether the last mark read so far ends the expected text.
    bool lastMarkMatched = false;
    bool keeping = false;
    std::string screenBytes;
    std::size_t rate = 0;
};

// The visible text of `bytes`: control sequences, carriage returns and newlines left out.
std::string visibleText(const std::string& bytes);
