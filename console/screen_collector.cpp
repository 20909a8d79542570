/*
 * Bytes the program writes land in memory that the current record lends, and count as part of that
 * record only once `handOn` reports them. `recordWritten` picks that record, so pending bytes must
 * be handed on before a call that switches records or reads their sizes. A clear starts `next`,
 * and a drawn screen that was never sent moves to `unsent`. Beside the records runs a tally of the
 * leading and trailing bytes each shares with the shown screen, so that less has to be compared
 * later.
 */
#include "console/screen_collector.h"

#include <algorithm>
#include <string>
#include <utility>

void ScreenStream::handOn() {
    if (pbase() != nullptr) {
        takeScreenBytes(recordWritten(screens), static_cast<std::size_t>(pptr() - pbase()));
    }
    // With no room left, the next write has to come through `makeRoom`, which asks for the record
    // written by then.
    setp(nullptr, nullptr);
}

ScreenStream::int_type ScreenStream::overflow(int_type byte) {
    makeRoom();
    if (!traits_type::eq_int_type(byte, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(byte);
        pbump(1);
    }
    // A call with eof only makes room; `not_eof` turns it into another value, as returning eof
    // would report failure.
    return traits_type::not_eof(byte);
}

std::streamsize ScreenStream::xsputn(const char* bytes, std::streamsize count) {
    // A write longer than the room is split over several; each round relies on `makeRoom` giving
    // at least one byte.
    for (std::streamsize left = count; left > 0;) {
        if (pptr() == epptr()) {
            makeRoom();
        }
        const std::streamsize piece = std::min(left, epptr() - pptr());
        traits_type::copy(pptr(), bytes, static_cast<std::size_t>(piece));
        pbump(static_cast<int>(piece));
        bytes += piece;
        left -= piece;
    }
    return count;
}

void ScreenStream::makeRoom() {
    handOn();
    const ScreenRoom room = roomForScreenBytes(recordWritten(screens));
    setp(room.bytes, room.bytes + room.size);
}

namespace {

ScreenSame validSame(ScreenSame same, std::uint64_t sizeThen, const ScreenRecord& record) {
    if (record.size != sizeThen) {
        // Bytes appended since then end the record: with 5 shared at the end of 20 bytes, a record
        // now 23 long is known to share none there, while its start still counts.
        same.atTheEnd = 0;
    }
    return same;
}

// What the last screen drawn shares with the shown one: all of it, when it is the shown one.
ScreenSame lastDrawnSame(const DrawnScreens& screens) {
    if (screens.lastDrawn == &screens.unsent) {
        return validSame(screens.unsentSame, screens.unsentSameSize, screens.unsent);
    }
    return ScreenSame{screens.shown.size, screens.shown.size};
}

// The screen being drawn shares `same` with the last one drawn: what it shares with the shown one.
void noteNextSame(DrawnScreens& screens, ScreenSame same) {
    const ScreenSame last = lastDrawnSame(screens);
    // The smaller count holds for both steps: 100 leading bytes shared with the unsent screen,
    // which shares 40 with the shown one, leave 40 certain.
    screens.nextSame = {std::min(same.before, last.before), std::min(same.atTheEnd, last.atTheEnd)};
    screens.nextSameSize = screens.next.size;
}

}  // namespace

void startDrawnScreens(DrawnScreens& screens) {
    startScreenRecord(screens.shown);
    startScreenRecord(screens.next);
    startScreenRecord(screens.unsent);
    screens.drawingNext = false;
    screens.lastDrawn = nullptr;
    screens.keptFrom = 0;
}

ScreenRecord& recordWritten(DrawnScreens& screens) {
    return screens.drawingNext ? screens.next : screens.shown;
}

void beginNextScreen(DrawnScreens& screens) {
    if (screens.drawingNext) {
        // The tally moves along with its record; the older unsent screen lands in `next` and is
        // wiped below.
        std::swap(screens.next, screens.unsent);
        screens.unsentSame = screens.nextSame;
        screens.unsentSameSize = screens.nextSameSize;
        screens.lastDrawn = &screens.unsent;
    } else {
        screens.lastDrawn = &screens.shown;
    }
    startScreenRecord(screens.next);
    // `nextSameSize` may stay stale, since both counts are zero.
    screens.nextSame = ScreenSame{};
    screens.drawingNext = true;
}

void showNextScreen(DrawnScreens& screens) {
    std::swap(screens.shown, screens.next);
    screens.drawingNext = false;
}

std::uint64_t takeFromLastDrawn(DrawnScreens& screens, std::uint64_t count) {
    if (!screens.drawingNext || screens.lastDrawn == nullptr) {
        return 0;
    }
    screens.keptFrom = screens.next.size;
    const std::uint64_t taken =
        takeFromScreenRecord(screens.next, *screens.lastDrawn, screens.next.size + count);
    // The end counts as 0 because the program still writes what follows.
    noteNextSame(screens, ScreenSame{taken > 0 ? screens.next.size : 0, 0});
    return taken;
}

bool takeEditedFromLastDrawn(DrawnScreens& screens, std::uint64_t drawnCells, const TextEdit* edits,
                             std::size_t count) {
    if (!screens.drawingNext || screens.lastDrawn == nullptr) {
        return false;
    }
    ScreenRecord& next = screens.next;
    const std::uint64_t textStart = next.size;
    // The sizes must match exactly, so a last screen with anything written after its text is
    // refused.
    if (screens.lastDrawn->size != textStart + drawnCells ||
        !copyScreenRecord(next, *screens.lastDrawn)) {
        return false;
    }
    // The bytes before the first change, and after the last, stay as they were.
    ScreenSame same{next.size, next.size};
    for (std::size_t index = 0; index < count; ++index) {
        TextEdit edit = edits[index];
        edit.at += textStart;
        const std::uint64_t cellsReplaced = cellsReplacedBy(edit);
        same.before = std::min(same.before, edit.at);
        // Measured before the edit is applied: replacing 2 cells at 35 of 100 bytes leaves 35
        // before and 63 after. The inner minimum keeps the unsigned subtraction from wrapping.
        same.atTheEnd =
            std::min(same.atTheEnd, next.size - std::min(next.size, edit.at + cellsReplaced));
        if (!applyScreenEdit(next, edit)) {
            // The screen is written after all, after the bytes that came before the text.
            const std::string written = screens.lastDrawn->head.substr(0, textStart);
            // Earlier edits may already be in the copy, so the record is begun anew.
            startScreenRecord(next);
            recordScreenBytes(next, written);
            return false;
        }
    }
    screens.keptFrom = textStart;
    noteNextSame(screens, same);
    return true;
}

ScreenSame knownSameAsShown(const DrawnScreens& screens) {
    return validSame(screens.nextSame, screens.nextSameSize, screens.next);
}

bool screenWrittenIs(DrawnScreens& screens, std::string_view bytes) {
    return screenRecordIs(recordWritten(screens), bytes);
}

bool screenTextIs(DrawnScreens& screens, std::string_view text) {
    if (!screens.drawingNext || screens.keptFrom > screens.next.head.size()) {
        // True here means only that nothing contradicts the text, as the bytes before it are not
        // all in `head`.
        return true;
    }
    std::string whole = screens.next.head.substr(0, screens.keptFrom);
    whole.append(text);
    return screenWrittenIs(screens, whole);
}
