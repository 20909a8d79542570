#include "bench/program_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "bench/program_copy.h"
#include "bench/program_edit.h"
#include "bench/program_reader.h"
#include "bench/program_run.h"
#include "bench/program_terminal.h"
#include "bench/program_texts.h"
#include "harness/document_writer.h"
#include "harness/whole_file.h"

namespace {

constexpr auto MENU_TIMEOUT = std::chrono::seconds(60);
// Keys typed one at a time stop after this long, so that a program that takes half a second a
// key (a whole redraw over the slow link) does not hold the benchmark for minutes.
constexpr auto PHASE_LONGEST = std::chrono::seconds(20);
// A resync comes after the program's quiet time and takes a whole redraw.
constexpr auto RESYNC_TIMEOUT = std::chrono::seconds(10);
constexpr auto BURST_TIMEOUT = std::chrono::seconds(30);
// The file menu's last words, which end its screen.
constexpr char MENU_END[] = "0. Wyjsc";
constexpr char BACKSPACE = 0x7F;

// The time and bytes of each key of `keys`, each sent once the one before is answered; the
// Backspaces that removed a line break also into `joins`. False, after saying so, when a key was
// not answered.
bool typeKeys(Run& run, std::string_view keys, std::vector<double>& keyMs,
              std::vector<double>& keyBytes, KeyFigures* joins, Clock::time_point& lastSent,
              Clock::time_point& lastAnswered) {
    const Clock::time_point start = Clock::now();
    for (const char key : keys) {
        if (Clock::now() - start > PHASE_LONGEST) {
            break;
        }
        Clock::time_point sent;
        Clock::time_point answered;
        double bytes = 0;
        if (!typeKey(run, key, sent, answered, bytes)) {
            return false;
        }
        const double ms = millisecondsBetween(sent, answered);
        keyMs.push_back(ms);
        keyBytes.push_back(bytes);
        if (joins != nullptr && key == BACKSPACE && run.text.lastJoined()) {
            joins->joinMs.push_back(ms);
            joins->joinBytes.push_back(bytes);
        }
        lastSent = sent;
        lastAnswered = answered;
    }
    return true;
}

// After the last key: the bytes that came after its answer, and the time from the key until the
// terminal held the whole screen. False, after saying so, when it never did.
bool timeResync(Run& run, Clock::time_point lastSent, Clock::time_point lastAnswered,
                std::uint64_t bytesAtAnswer, std::vector<double>& resyncMs,
                std::vector<double>& resyncBytes, std::vector<double>& otherWindows,
                std::vector<double>& otherMs, std::vector<double>& firstOtherMs) {
    Clock::time_point exact;
    run.reader->keepChunks();
    const Arrival arrival =
        run.reader->waitForWhole(run.whole(), lastAnswered, lastAnswered + RESYNC_TIMEOUT, exact);
    const SeenWhileComing seen = run.reader->seenWhileComing(lastSent);
    if (arrival != Arrival::Whole) {
        run.report("resync", arrival);
        return false;
    }
    resyncMs.push_back(millisecondsBetween(lastSent, exact));
    resyncBytes.push_back(static_cast<double>(run.reader->bytesRead() - bytesAtAnswer));
    otherWindows.push_back(seen.otherWindows);
    otherMs.push_back(seen.otherMs);
    firstOtherMs.push_back(seen.firstOtherMs);
    return true;
}

// One phase of keys one at a time, then (the editor) its resync.
bool typeAndResync(Run& run, std::string_view keys, std::vector<double>& keyMs,
                   std::vector<double>& keyBytes, KeyFigures* joins, std::vector<double>& resyncMs,
                   std::vector<double>& resyncBytes, std::vector<double>& otherWindows,
                   std::vector<double>& otherMs, std::vector<double>& firstOtherMs) {
    Clock::time_point lastSent;
    Clock::time_point lastAnswered;
    if (!typeKeys(run, keys, keyMs, keyBytes, joins, lastSent, lastAnswered)) {
        return false;
    }
    if (!run.editor() || keys.empty()) {
        return true;
    }
    return timeResync(run, lastSent, lastAnswered, run.reader->bytesRead(), resyncMs, resyncBytes,
                      otherWindows, otherMs, firstOtherMs);
}

// `keys` sent one every `gapMs` whether or not the one before is answered; the time from the last
// until the program has answered all of them.
bool timeBurst(Run& run, std::string_view keys, double gapMs, KeyFigures& figures) {
    const std::uint64_t taken = run.reader->bytesTaken();
    const Clock::time_point start = Clock::now();
    Clock::time_point lastSent = start;
    for (std::size_t at = 0; at < keys.size(); ++at) {
        const auto due =
            start + std::chrono::duration_cast<Clock::duration>(
                        std::chrono::duration<double, std::milli>(gapMs * static_cast<double>(at)));
        if (!run.reader->readUntil(due)) {
            run.report("burst", Arrival::Ended);
            return false;
        }
        run.text.apply(keys[at]);
        lastSent = Clock::now();
        sendKeys(run.session, keys.substr(at, 1));
    }
    Clock::time_point answered;
    const Arrival arrival =
        run.reader->waitFor(run.expected(taken + keys.size()), lastSent + BURST_TIMEOUT, answered);
    if (arrival != Arrival::Whole) {
        run.report("burst", arrival);
        figures.burstsTimedOut += arrival == Arrival::TimedOut ? 1 : 0;
        return false;
    }
    figures.burstLastMs.push_back(millisecondsBetween(lastSent, answered));
    if (run.editor()) {
        // The resync that follows the burst, so that it does not fall into what comes next.
        Clock::time_point exact;
        return run.reader->waitForWhole(run.whole(), answered, answered + RESYNC_TIMEOUT, exact) ==
               Arrival::Whole;
    }
    return true;
}

// The keys of every phase; false when the session cannot go on.
bool timeTyping(Run& run, const Keys& keys, KeyFigures& figures) {
    KeyFigures* joins = &figures;
    return typeAndResync(run, keys.typed, figures.keyMs, figures.keyBytes, joins, figures.resyncMs,
                         figures.resyncBytes, figures.resyncOtherWindows, figures.resyncOtherMs,
                         figures.resyncFirstOtherMs);
}

// The keys over the slow link, one at a time and then the burst, in a session of their own that
// is opened over the link too, as a user on a slow link opens the program there.
bool timeLinkTyping(Run& run, const Options& options, const Keys& keys, KeyFigures& figures) {
    return typeAndResync(run, keys.slow, figures.slowKeyMs, figures.slowKeyBytes, nullptr,
                         figures.slowResyncMs, figures.slowResyncBytes,
                         figures.slowResyncOtherWindows, figures.slowResyncOtherMs,
                         figures.slowResyncFirstOtherMs) &&
           timeBurst(run, keys.burst, options.burstGapMs, figures);
}

// The paste in one write; the time until the program has answered it.
double timePaste(Run& run, const std::string& paste, bool& timedOut) {
    const std::uint64_t taken = run.reader->bytesTaken() + paste.size();
    for (const char key : paste) {
        run.text.apply(key);
    }
    const Expectation expected = run.expected(taken);
    const Clock::time_point sent = Clock::now();
    sendKeys(run.session, paste);
    Clock::time_point answered;
    const Arrival arrival = run.reader->waitFor(expected, sent + PASTE_TIMEOUT, answered);
    if (arrival != Arrival::Whole) {
        run.report("paste", arrival);
        timedOut = arrival == Arrival::TimedOut;
        return -1;
    }
    return millisecondsBetween(sent, answered);
}

// Escape, then the answer "1" in the file menu: the time from the answer until the menu stands
// again, which is the save and one small screen. Negative when a wait failed.
double timeSave(Run& run) {
    Expectation menu;
    menu.anywhere = MENU_END;
    menu.taken = run.reader->bytesTaken() + 1;
    sendKeys(run.session, "\x1b");
    Clock::time_point answered;
    Arrival arrival = run.reader->waitFor(menu, Clock::now() + MENU_TIMEOUT, answered);
    if (arrival != Arrival::Whole) {
        run.report("file menu", arrival);
        return -1;
    }
    // Give the menu its moment to turn the terminal to line mode; this wait is not timed.
    usleep(100000);
    menu.taken = run.reader->bytesTaken() + 2;
    const Clock::time_point sent = Clock::now();
    sendKeys(run.session, "1\r");
    arrival = run.reader->waitFor(menu, sent + MENU_TIMEOUT, answered);
    if (arrival != Arrival::Whole) {
        run.report("save", arrival);
        return -1;
    }
    return millisecondsBetween(sent, answered);
}

// The document's last row on the editor's screen: `cells - 1` characters in one line, then the
// mark; letters as they are, box drawing as '?'.
std::string lastRowOfOneLine(std::size_t cells, bool boxDrawing) {
    const std::size_t length = cells - 1;
    const std::size_t rowStart = length - length % TERMINAL_COLUMNS;
    std::string row;
    for (std::size_t at = rowStart; at < length; ++at) {
        row += boxDrawing ? MARK_IN_ROWS : static_cast<char>('a' + at % 26);
    }
    return row + MARK_IN_ROWS;
}

}  // namespace

Document makeDocument(const std::string& directory, std::size_t cells) {
    Document document;
    document.cells = cells;
    document.label = sizeLabel(cells);
    const std::string stem = directory + "/doc-" + std::to_string(cells);
    document.editorFile = stem + ".qzn";
    document.plainFile = stem + ".txt";
    const std::string text = makeText(cells - 2, static_cast<unsigned>(cells));
    document.text.reserve(text.size() + 1);
    document.text.push_back('\n');
    document.text.append(text);
    const std::size_t blankLine = document.text.find("\n\n", document.text.size() / 2);
    document.middle = blankLine == std::string::npos ? document.text.size() : blankLine + 1;
    writeFile(document.plainFile, document.text);
    return document;
}

Keys makeSessionKeys(const Options& options, Position position) {
    Keys keys;
    const std::size_t count = options.keys + options.slowKeys + options.burstKeys;
    const std::string all =
        position == Position::Backspace ? std::string(count, BACKSPACE) : makeKeys(count, 7);
    keys.typed = all.substr(0, options.keys);
    keys.slow = all.substr(options.keys, options.slowKeys);
    keys.burst = all.substr(options.keys + options.slowKeys);
    if (position == Position::End && options.paste > 0) {
        keys.paste = makeKeys(options.paste - 1, 11) + "\r";
    }
    return keys;
}

Document makeNoBreakDocument(const std::string& directory, std::size_t cells, bool boxDrawing) {
    Document document;
    document.cells = cells;
    document.label = sizeLabel(cells) + (boxDrawing ? ", box drawing" : ", letters");
    document.editorFile =
        directory + "/line-" + std::to_string(cells) + (boxDrawing ? "-boxes.qzn" : "-letters.qzn");
    // Code page 852's single and double box-drawing lines, which the mark (0xBA) is not among.
    constexpr char BOXES[] = "\xB3\xC4\xC5\xCD\xB4\xD9";
    std::string text(cells - 1, ' ');
    for (std::size_t at = 0; at < text.size(); ++at) {
        text[at] = boxDrawing ? BOXES[at % 6] : static_cast<char>('a' + at % 26);
    }
    writeDocument(document.editorFile, text);
    document.lastRow = lastRowOfOneLine(cells, boxDrawing);
    return document;
}

SessionFigures runNoBreakSession(const Options& options, const Document& document) {
    SessionFigures figures;
    const std::string program = "nupo";
    Run run{program, document, {}, nullptr, EditedText(document.text, 0)};
    const Clock::time_point start = Clock::now();
    removeCopies(document.editorFile);
    if (!startSession(run.session, {options.nupo, document.editorFile}, "/tmp")) {
        return figures;
    }
    run.reader =
        std::make_unique<ScreenReader>(run.session.master, run.session.pid, Scrollback::Dropped);
    Expectation opened;
    opened.bottomRows = {document.lastRow};
    Clock::time_point answered;
    Arrival arrival = run.reader->waitFor(opened, start + OPEN_TIMEOUT, answered);
    if (arrival == Arrival::Whole) {
        figures.openMs = millisecondsBetween(start, answered);
        Expectation typed;
        typed.taken = run.reader->bytesTaken() + 1;
        sendKeys(run.session, "x");
        arrival = run.reader->waitFor(typed, Clock::now() + KEY_TIMEOUT, answered);
    }
    if (arrival == Arrival::Whole) {
        figures.peakBytes = static_cast<double>(peakResident(run.session));
    } else {
        run.report("open and a key", arrival);
    }
    return figures;
}

namespace {

void runLinkSession(const std::string& program, const Options& options, const Document& document,
                    std::size_t place, const Keys& keys, KeyFigures& figures) {
    Run run{program, document, {}, nullptr, EditedText(document.text, place)};
    if (openSession(run, options, place, options.linkRate) >= 0) {
        timeLinkTyping(run, options, keys, figures);
    }
}

}  // namespace

SessionFigures runSession(const std::string& program, const Options& options,
                          const Document& document, Position position, const Keys& keys) {
    SessionFigures figures;
    const std::size_t place =
        program == "floor" ? document.text.size() : placeOf(document, position);
    if (isEditor(program)) {
        writeDocument(document.editorFile, document.text, place);
        // What is written goes to the disk first, so that no save's flush pays for it.
        sync();
    }
    if (program != "floor" && (!keys.slow.empty() || !keys.burst.empty())) {
        runLinkSession(program, options, document, place, keys, figures.keys);
    }
    Run run{program, document, {}, nullptr, EditedText(document.text, place)};
    figures.openMs = openSession(run, options, place, 0);
    if (figures.openMs < 0) {
        return figures;
    }
    if (program != "nano") {
        figures.redrawMs = run.reader->lastRedrawMs();
        figures.redrawBytes = static_cast<double>(run.reader->lastRedrawBytes());
    }
    if (program != "floor" && !keys.typed.empty()) {
        if (!timeTyping(run, keys, figures.keys)) {
            return figures;
        }
        figures.peakBytes = static_cast<double>(peakResident(run.session));
    }
    const bool pasted = !keys.paste.empty() && document.cells <= options.pasteLargest;
    if (pasted) {
        figures.pasteMs = timePaste(run, keys.paste, figures.pasteTimedOut);
    }
    if (run.editor() && position == Position::End && (!pasted || figures.pasteMs >= 0)) {
        figures.saveMs = timeSave(run);
    }
    return figures;
}

double timeReadFloor(const Document& document) {
    const Clock::time_point start = Clock::now();
    int file = open(document.plainFile.c_str(), O_RDONLY);
    struct stat status {};
    if (file < 0 || fstat(file, &status) != 0) {
        return -1;
    }
    std::size_t length = static_cast<std::size_t>(status.st_size);
    std::unique_ptr<char[]> bytes(new char[length]);
    std::size_t got = 0;
    while (got < length) {
        ssize_t part = read(file, bytes.get() + got, length - got);
        if (part <= 0) {
            break;
        }
        got += static_cast<std::size_t>(part);
    }
    close(file);
    return got == length ? millisecondsBetween(start, Clock::now()) : -1;
}

double timeSaveFloor(const Document& document, const std::string& bytes) {
    std::string temporary = document.editorFile + ".floor-tmp";
    std::string target = document.editorFile + ".floor";
    const Clock::time_point start = Clock::now();
    int file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0) {
        return -1;
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t part = write(file, bytes.data() + written, bytes.size() - written);
        if (part <= 0) {
            break;
        }
        written += static_cast<std::size_t>(part);
    }
    bool done = written == bytes.size() && fsync(file) == 0;
    done = close(file) == 0 && done && rename(temporary.c_str(), target.c_str()) == 0;
    const double ms = millisecondsBetween(start, Clock::now());
    unlink(temporary.c_str());
    unlink(target.c_str());
    return done ? ms : -1;
}
