// A program in its pseudo-terminal on one document, with the text that it should show: started
// with its cursor where the keys go, and typed into one key at a time, each key waited for until
// the program has answered it.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "bench/program_edit.h"
#include "bench/program_options.h"
#include "bench/program_reader.h"
#include "bench/program_session.h"
#include "bench/program_terminal.h"

constexpr auto KEY_TIMEOUT = std::chrono::seconds(10);
constexpr auto OPEN_TIMEOUT = std::chrono::seconds(60);

struct Run {
    const std::string& program;
    const Document& document;
    Session session;
    std::unique_ptr<ScreenReader> reader;
    EditedText text;
    // The rows that the terminal held after the first screen, and the text's rows then; 0 when
    // the screen is too long for the terminal to hold whole.
    std::size_t heldAtOpen = 0;
    std::size_t textRowsAtOpen = 0;
    // The program's current and home directory.
    std::string directory = "/tmp";

    ~Run() { endSession(session); }

    bool editor() const { return isEditor(program); }
    void report(const char* what, Arrival arrival) const;
    // What the window shows once the program has answered, after it has read `taken` bytes.
    Expectation expected(std::uint64_t taken) const;
    std::size_t textRows() const;
    // What a whole redraw of the editor's screen leaves in the window and the scrollback.
    WholeScreen whole() const;
};

double millisecondsBetween(Clock::time_point from, Clock::time_point to);

// Where the keys of `position` go in the document's text.
std::size_t placeOf(const Document& document, Position position);

// Starts the run's program on its document with its cursor at `place`, its terminal drained at
// `linkRate` (0: as fast as it can), and waits for its first screen; the time it took, or -1.
double openSession(Run& run, const Options& options, std::size_t place, std::size_t linkRate);

// Sends `key` and waits until the program has answered it: when it was sent and answered, and
// the bytes that the terminal got for it. False, after saying so, when it was not answered.
bool typeKey(Run& run, char key, Clock::time_point& sent, Clock::time_point& answered,
             double& bytes);
// The same for the bytes of a key whose change the run's text holds already.
bool sendKey(Run& run, std::string_view key, Clock::time_point& sent, Clock::time_point& answered,
             double& bytes);
