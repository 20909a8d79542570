#include "console/windows/screen_tail.h"

#include <algorithm>
#include <cstring>

#include "console/console_constants.h"

namespace {

// Room for what one key can take off a screen, beyond the rows themselves.
constexpr std::size_t TAIL_SLACK = 4096;

// `count` bytes of one row and the rows that they fill after it, no newline among them: the
// writer begins a new row only when a byte follows a full one.
void advanceColumns(LayoutPoint& point, std::uint64_t count) {
    if (count == 0) {
        return;
    }
    const std::uint64_t filled = static_cast<std::uint64_t>(point.column) + count;
    if (filled <= static_cast<std::uint64_t>(SCREEN_WIDTH)) {
        point.column = static_cast<int>(filled);
        return;
    }
    const std::uint64_t beyond = filled - SCREEN_WIDTH;
    const std::uint64_t rows = (beyond + SCREEN_WIDTH - 1) / SCREEN_WIDTH;
    point.row += rows;
    point.column = static_cast<int>(beyond - (rows - 1) * SCREEN_WIDTH);
}

// Lays `bytes` out from the tail's start, which moves past them, noting every checkpoint.
void moveStartPast(ScreenTail& tail, std::string_view bytes) {
    while (!bytes.empty()) {
        const std::uint64_t toCheckpoint = TAIL_CHECKPOINT - tail.start.offset % TAIL_CHECKPOINT;
        const std::size_t piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(toCheckpoint, bytes.size()));
        tail.start = layOutTo(tail.start, bytes.substr(0, piece));
        if (tail.start.offset % TAIL_CHECKPOINT == 0) {
            tail.checkpoints.push_back(tail.start);
        }
        bytes.remove_prefix(piece);
    }
}

// The kept bytes begin at a line's start where one begins soon enough, so that an edit before them
// leaves where they begin on a row as it is.
void startAtALine(ScreenTail& tail) {
    if (tail.start.column == 0 || tail.bytes.size() <= tail.least) {
        return;
    }
    const std::size_t spare = std::min(tail.bytes.size() - tail.least, TAIL_SLACK);
    const void* found = std::memchr(tail.bytes.data(), '\n', spare);
    if (found != nullptr) {
        const std::size_t line =
            static_cast<std::size_t>(static_cast<const char*>(found) - tail.bytes.data()) + 1;
        moveStartPast(tail, std::string_view(tail.bytes).substr(0, line));
        tail.bytes.erase(0, line);
    }
}

// Only the last `least` bytes and a few more stay, once twice as many are kept.
void trimScreenTail(ScreenTail& tail) {
    if (tail.least == 0 || tail.bytes.size() <= 2 * tail.least) {
        return;
    }
    const std::size_t dropped = tail.bytes.size() - tail.least - TAIL_SLACK;
    moveStartPast(tail, std::string_view(tail.bytes).substr(0, dropped));
    tail.bytes.erase(0, dropped);
    startAtALine(tail);
}

// The first bytes kept whatever the screen's length, from a head or a tail that hold them.
void keepHead(ScreenTail& tail) {
    if (tail.start.offset == 0) {
        tail.head = tail.bytes.substr(0, TAIL_HEAD);
    }
}

}  // namespace

std::size_t tailBytesFor(int rows) {
    return static_cast<std::size_t>(std::max(rows, 1) + 2) * (SCREEN_WIDTH + 1) + TAIL_SLACK;
}

void startScreenTail(ScreenTail& tail, std::size_t least) {
    tail.least = least;
    tail.head.clear();
    tail.start = LayoutPoint{};
    tail.bytes.clear();
    tail.checkpoints.clear();
}

void addToScreenTail(ScreenTail& tail, std::string_view bytes) {
    if (tail.start.offset + tail.bytes.size() < TAIL_HEAD) {
        const std::size_t room =
            TAIL_HEAD - static_cast<std::size_t>(tail.start.offset) - tail.bytes.size();
        tail.head.append(bytes.substr(0, room));
    }
    const std::size_t total = tail.bytes.size() + bytes.size();
    if (tail.least == 0 || total <= 2 * tail.least) {
        tail.bytes.append(bytes);
        return;
    }
    // Only the last bytes stay; the rest is laid out once, as the start moves past it, and what
    // is written at once is not copied first.
    const std::size_t dropped = total - tail.least - TAIL_SLACK;
    const std::size_t fromKept = std::min(dropped, tail.bytes.size());
    moveStartPast(tail, std::string_view(tail.bytes).substr(0, fromKept));
    tail.bytes.erase(0, fromKept);
    moveStartPast(tail, bytes.substr(0, dropped - fromKept));
    tail.bytes.append(bytes.substr(dropped - fromKept));
    startAtALine(tail);
}

bool dropLastOfScreenTail(ScreenTail& tail) {
    if (tail.bytes.empty() || tail.bytes.back() == '\n') {
        return false;
    }
    tail.bytes.pop_back();
    if (tail.head.size() > screenTailSize(tail)) {
        tail.head.pop_back();
    }
    return true;
}

std::uint64_t screenTailSize(const ScreenTail& tail) {
    return tail.start.offset + tail.bytes.size();
}

LayoutPoint layOutTo(LayoutPoint from, std::string_view bytes) {
    LayoutPoint point = from;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const void* found = std::memchr(bytes.data() + at, '\n', bytes.size() - at);
        const std::size_t end =
            found == nullptr
                ? bytes.size()
                : static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
        advanceColumns(point, end - at);
        at = end;
        if (found != nullptr) {
            // A newline after a full row leaves an empty row, as the console does.
            point.row += point.column == SCREEN_WIDTH ? 2 : 1;
            point.column = 0;
            ++at;
        }
    }
    point.offset = from.offset + bytes.size();
    return point;
}

LayoutPoint screenTailEnd(const ScreenTail& tail) {
    return layOutTo(tail.start, tail.bytes);
}

std::uint64_t takeFromLastTail(ScreenTail& tail, const ScreenTail& last, std::uint64_t end) {
    const std::uint64_t size = screenTailSize(tail);
    // The new screen's bytes so far must all be kept, and be the last screen's first ones.
    const bool sameStart = tail.start.offset == 0 && tail.bytes.size() <= last.head.size() &&
                           last.head.compare(0, tail.bytes.size(), tail.bytes) == 0;
    if (!sameStart || end > screenTailSize(last) || end <= size ||
        (last.start.offset > 0 && last.least < tail.least)) {
        return size;
    }
    LayoutPoint from = last.start;
    std::string_view kept;
    if (end >= last.start.offset) {
        kept = std::string_view(last.bytes).substr(0, static_cast<std::size_t>(end - from.offset));
    } else {
        // Only where the writer stood at a checkpoint is known so far back: the new screen goes
        // on from the last one before `end`, after the bytes it has.
        const auto after = std::upper_bound(
            last.checkpoints.begin(), last.checkpoints.end(), end,
            [](std::uint64_t offset, const LayoutPoint& point) { return offset < point.offset; });
        if (after == last.checkpoints.begin() || (after - 1)->offset <= size) {
            return size;
        }
        from = *(after - 1);
    }
    tail.start = from;
    tail.bytes.assign(kept);
    tail.checkpoints.clear();
    for (const LayoutPoint& point : last.checkpoints) {
        if (point.offset < from.offset) {
            tail.checkpoints.push_back(point);
        }
    }
    const std::uint64_t taken = from.offset + kept.size();
    tail.head = last.head.substr(
        0, static_cast<std::size_t>(std::min<std::uint64_t>(taken, last.head.size())));
    return taken;
}

void applyEdit(std::string& bytes, std::uint64_t textStart, const TextEdit& edit) {
    const auto at = static_cast<std::size_t>(textStart + edit.at);
    switch (edit.kind) {
        case TextEdit::INSERTED:
            bytes.insert(at, 1, edit.bytes[0]);
            break;
        case TextEdit::ERASED:
            bytes.erase(at, 1);
            break;
        case TextEdit::SWAPPED:
            bytes[at] = edit.bytes[0];
            bytes[at + 1] = edit.bytes[1];
            break;
    }
}

namespace {

// The cells of an edit before the kept bytes: where those begin on a row stays as it is only while
// they begin a line, and the newline before them stays where it is.
bool keepsTheLineBefore(const ScreenTail& tail, std::uint64_t at, const TextEdit& edit) {
    if (tail.start.column != 0) {
        return false;
    }
    const std::uint64_t newline = tail.start.offset - 1;
    switch (edit.kind) {
        case TextEdit::INSERTED:
            return true;
        case TextEdit::ERASED:
            return at != newline;
        case TextEdit::SWAPPED:
            return (at != newline || edit.bytes[0] == '\n') &&
                   (at + 1 != newline || edit.bytes[1] == '\n');
    }
    return false;
}

// The checkpoints from `at` on no longer hold.
void dropCheckpointsFrom(ScreenTail& tail, std::uint64_t at) {
    while (!tail.checkpoints.empty() && tail.checkpoints.back().offset > at) {
        tail.checkpoints.pop_back();
    }
}

bool editTail(ScreenTail& tail, std::uint64_t at, const TextEdit& edit) {
    const std::uint64_t start = tail.start.offset;
    const std::uint64_t end = screenTailSize(tail);
    const std::uint64_t cells = edit.kind == TextEdit::SWAPPED ? 2 : 1;
    if (edit.kind == TextEdit::INSERTED ? at > end : at + cells > end) {
        return false;
    }
    if (at < start && !keepsTheLineBefore(tail, at, edit)) {
        return false;
    }
    if (at + cells <= start) {
        dropCheckpointsFrom(tail, at);
        if (edit.kind == TextEdit::INSERTED) {
            ++tail.start.offset;
        } else if (edit.kind == TextEdit::ERASED) {
            --tail.start.offset;
        }
    } else if (at < start) {
        // A swap of the newline before the kept bytes with itself and their first cell.
        tail.bytes[0] = edit.bytes[1];
    } else {
        applyEdit(tail.bytes, 0,
                  TextEdit{edit.kind, at - start, {edit.bytes[0], edit.bytes[1]}});
    }
    if (at < tail.head.size() && tail.start.offset > 0) {
        const std::uint64_t inHead = std::min<std::uint64_t>(cells, tail.head.size() - at);
        if (edit.kind == TextEdit::SWAPPED && inHead == 1) {
            tail.head[static_cast<std::size_t>(at)] = edit.bytes[0];
        } else {
            applyEdit(tail.head, 0, TextEdit{edit.kind, at, {edit.bytes[0], edit.bytes[1]}});
        }
        if (tail.head.size() > TAIL_HEAD) {
            tail.head.pop_back();
        }
    }
    return true;
}

}  // namespace

bool editLastTail(ScreenTail& tail, const ScreenTail& last, std::uint64_t drawnCells,
                  const TextEdit* edits, std::size_t count) {
    const std::uint64_t size = screenTailSize(tail);
    const bool sameStart = tail.start.offset == 0 && tail.bytes.size() <= last.head.size() &&
                           last.head.compare(0, tail.bytes.size(), tail.bytes) == 0;
    if (!sameStart || screenTailSize(last) != size + drawnCells ||
        (last.start.offset > 0 && last.least < tail.least)) {
        return false;
    }
    ScreenTail edited = last;
    edited.least = tail.least;
    for (std::size_t index = 0; index < count; ++index) {
        if (!editTail(edited, size + edits[index].at, edits[index])) {
            return false;
        }
    }
    trimScreenTail(edited);
    keepHead(edited);
    tail = std::move(edited);
    return true;
}
