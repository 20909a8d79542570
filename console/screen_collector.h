// What the program writes to the terminal's screen, collected as its own bytes: into the record
// of the screen that a clear began (screen_record.h), or after it was put into the one that the
// terminal is sent. A screen can take its first bytes from the one drawn before it (the editor's
// text before the first cell that changed), whether that reached the terminal or not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <streambuf>
#include <string_view>

#include "console/screen_change.h"
#include "console/screen_record.h"
#include "console/text_edit.h"

struct DrawnScreens {
    // The screen that the terminal is sent, what was written on it since included.
    ScreenRecord shown;
    // The screen that a clear began and that is not sent yet: the program writes into it.
    ScreenRecord next;
    bool drawingNext = false;
    // The screen drawn before the one being drawn, when it never reached the terminal.
    ScreenRecord unsent;
    const ScreenRecord* lastDrawn = nullptr;
    // Where the bytes that the screen being drawn took from the last one begin.
    std::uint64_t keptFrom = 0;
    // What the screen being drawn and the unsent one are known to share with the shown one, as
    // their size was then (bytes written after that end them otherwise).
    ScreenSame nextSame;
    std::uint64_t nextSameSize = 0;
    ScreenSame unsentSame;
    std::uint64_t unsentSameSize = 0;
};

// Collects what the program writes straight into the record that is written, which a document of
// many MiB would otherwise be copied into once more on every key. A flush hands nothing on: the
// console itself does when it needs the bytes (before it plans what to send, a clear or an echo).
class ScreenStream : public std::streambuf {
  public:
    explicit ScreenStream(DrawnScreens& into) : screens(into) {}
    // Hands what was written on to the record; the next write finds its room anew, in whichever
    // record is then written.
    void handOn();

  protected:
    int_type overflow(int_type byte) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;

  private:
    void makeRoom();

    DrawnScreens& screens;
};

// No screen drawn yet; the records' memory stays for reuse.
void startDrawnScreens(DrawnScreens& screens);
// The record that the program's bytes go into now.
ScreenRecord& recordWritten(DrawnScreens& screens);
// Begins a new screen, to replace the shown one. A new screen that never reached the terminal is
// dropped, the terminal still showing the one before it; it is the last one drawn all the same.
void beginNextScreen(DrawnScreens& screens);
// The screen being drawn becomes the shown one.
void showNextScreen(DrawnScreens& screens);

// The next `count` bytes of the screen being drawn are those of the screen drawn before it at the
// same place: as many of them as can be told from what that screen keeps are taken from it, and
// their number returned. None when the screen so far is not that one's start.
std::uint64_t takeFromLastDrawn(DrawnScreens& screens, std::uint64_t count);
// The text of the screen being drawn, after the same bytes as the last screen drawn, is the text
// that ended that one (`drawnCells` long) with `edits` applied in turn (their cells counted from
// the text's first): the whole of it is taken from that screen, without the program writing any of
// it, and true; false, with nothing taken, when that screen does not tell it.
bool takeEditedFromLastDrawn(DrawnScreens& screens, std::uint64_t drawnCells, const TextEdit* edits,
                             std::size_t count);
// What the screen being drawn is known to share with the shown one, without comparing them: the
// bytes that the keys' changes left as they were at its start and at its end.
ScreenSame knownSameAsShown(const DrawnScreens& screens);
// Whether the screen being written is the one whose bytes are `bytes`.
bool screenWrittenIs(DrawnScreens& screens, std::string_view bytes);
// Whether the screen being drawn is what came before the bytes given to the last
// takeFromLastDrawn, followed by `text`.
bool screenTextIs(DrawnScreens& screens, std::string_view text);
