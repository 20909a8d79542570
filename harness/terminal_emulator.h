// A terminal emulated by libvterm, for reading what a program's output leaves on a screen:
//
//     TerminalEmulator terminal(25, 80, Scrollback::Kept);
//     terminal.feed(bytes);                      // any pieces, split anywhere
//     terminal.row(24);                          // UTF-8, without its trailing blanks
//     terminal.window();                         // every row so
//     terminal.scrollback();                     // the rows pushed off the top, oldest first
//     terminal.cursor();                         // where the next character goes
//
// Bytes may be fed in pieces that split a character or a control sequence: a character is given to
// libvterm only whole, since libvterm shows one whose bytes reach it in two writes as U+FFFD. The
// emulated terminal reads UTF-8. libvterm keeps no scrollback itself and knows no erase of it
// (ESC [ 3 J): with Scrollback::Kept the emulator keeps the rows and erases them there.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

enum class Scrollback { Dropped, Kept };

struct CursorPosition {
    int row = 0;
    int column = 0;
};

class TerminalEmulator {
  public:
    TerminalEmulator(int rows, int columns, Scrollback scrollback = Scrollback::Dropped);
    ~TerminalEmulator();
    TerminalEmulator(const TerminalEmulator&) = delete;
    TerminalEmulator& operator=(const TerminalEmulator&) = delete;

    // What the terminal answers to the program's queries (the cursor's place, its attributes)
    // goes to `answer`; without one it is dropped.
    void answerWith(std::function<void(std::string_view)> answer);

    void feed(std::string_view bytes);
    void resize(int rows, int columns);

    // The character at a place, a Unicode code point; 0 for a blank cell.
    std::uint32_t characterAt(int row, int column) const;
    std::string row(int index) const;
    std::vector<std::string> window() const;
    // All rows joined, each ended with a newline, for failure messages.
    std::string windowText() const;
    // Kept only with Scrollback::Kept, each row as row() gives it.
    const std::vector<std::string>& scrollback() const { return pushedRows; }
    CursorPosition cursor() const;
    bool cursorVisible() const { return cursorShown; }

    int rowCount() const { return height; }
    int columnCount() const { return width; }

  private:
    friend struct EmulatorCallbacks;
    void writeWhole(std::string_view bytes);

    int height;
    int width;
    Scrollback keeping;
    VTerm* terminal;
    VTermScreen* screen;
    bool cursorShown = true;
    std::vector<std::string> pushedRows;
    std::function<void(std::string_view)> answered;
    // The end of the last feed that may go on in the next: an unfinished character, or the start
    // of an erase of the scrollback.
    std::string pending;
};
