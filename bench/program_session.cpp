#include "bench/program_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/program_reader.h"
#include "bench/program_terminal.h"
#include "bench/program_texts.h"
#include "harness/document_writer.h"
#include "tests/support/whole_file.h"

namespace {

constexpr auto KEY_TIMEOUT = std::chrono::seconds(10);
constexpr auto OPEN_TIMEOUT = std::chrono::seconds(60);
constexpr auto MENU_TIMEOUT = std::chrono::seconds(60);
// The file menu's last words, which end its screen.
constexpr char MENU_END[] = "0. Wyjsc";
constexpr std::size_t TAIL_LENGTH = 48;

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t lineBreak = text.find('\n', start);
        lines.push_back(text.substr(start, lineBreak - start));
        if (lineBreak == std::string::npos) {
            return lines;
        }
        start = lineBreak + 1;
    }
}

// The screen after the text `ending` (the document's last bytes and what was typed since); the
// editor shows its mark after it, which the emulated screen gives as '?'.
Expectation expectationAfter(const std::string& ending, bool marked) {
    Expectation expected;
    std::string visible = visibleText(ending);
    expected.tail = visible.substr(visible.size() > TAIL_LENGTH ? visible.size() - TAIL_LENGTH : 0);
    std::size_t lastBreak = ending.rfind('\n');
    expected.line = ending.substr(lastBreak + 1);
    std::size_t breakBefore =
        lastBreak == 0 ? std::string::npos : ending.rfind('\n', lastBreak - 1);
    expected.above = ending.substr(breakBefore + 1, lastBreak - breakBefore - 1);
    if (marked) {
        expected.line += '?';
    }
    return expected;
}

Telling tellingOf(const std::string& program) {
    return program == "nano" ? Telling::Screen : Telling::Stream;
}

// nano's "+LINE". Built by appending: GCC 12 warns falsely (-Wrestrict) on "literal" + string.
std::string lineOption(std::size_t line) {
    std::string option = "+";
    option.append(std::to_string(line));
    return option;
}

std::vector<std::string> commandFor(const std::string& program, const Options& options,
                                    const Document& document) {
    if (program == "nupo") {
        return {options.nupo, document.editorFile};
    }
    if (program == "nano") {
        // Plain: no settings file, the cursor on the empty row after the last line break.
        return {options.nano, "--ignorercfiles", lineOption(document.lines + 1),
                document.plainFile};
    }
    return {"/proc/self/exe", "--floor-child", document.plainFile};
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void reportFailure(const std::string& program, const Document& document, const char* what,
                   Arrival arrival, const ScreenReader& reader) {
    std::fprintf(stderr, "  %s on %s: %s %s; last output: %s\n", program.c_str(),
                 document.label.c_str(), what, arrival == Arrival::TimedOut ? "timed out" : "ended",
                 reader.recentOutput().c_str());
}

// Escape, then the answer "1" in the file menu: the time from the answer until the menu stands
// again, which is the save and one small screen. Negative when a wait failed.
double timeSave(const std::string& program, const Document& document, Session& session,
                ScreenReader& reader) {
    Expectation menu;
    menu.marker = MENU_END;
    sendKeys(session, "\x1b");
    Arrival arrival = reader.waitFor(session.master, menu, Clock::now() + MENU_TIMEOUT);
    if (arrival != Arrival::Whole) {
        reportFailure(program, document, "file menu", arrival, reader);
        return -1;
    }
    // Give the menu its moment to turn the terminal to line mode; this wait is not timed.
    usleep(100000);
    Clock::time_point sent = Clock::now();
    sendKeys(session, "1\r");
    arrival = reader.waitFor(session.master, menu, sent + MENU_TIMEOUT);
    if (arrival != Arrival::Whole) {
        reportFailure(program, document, "save", arrival, reader);
        return -1;
    }
    return millisecondsSince(sent);
}

// Whether the bottom of `rows` shows the last rows of `ending`, with the mark ('?') after it.
bool showsEnding(const std::vector<std::string>& rows, const std::string& ending) {
    std::size_t last = rows.size();
    while (last > 0 && rows[last - 1].find_first_not_of(' ') == std::string::npos) {
        --last;
    }
    std::vector<std::string> lines = splitLines(ending + "?");
    std::size_t compared = std::min<std::size_t>({10, last, lines.size()});
    for (std::size_t at = 1; at <= compared; ++at) {
        // Spaces at the end of a row do not show.
        std::string row = rows[last - at];
        row.erase(row.find_last_not_of(' ') + 1);
        std::string line = lines[lines.size() - at];
        line.erase(line.find_last_not_of(' ') + 1);
        if (row != line) {
            return false;
        }
    }
    return compared > 0;
}

// One more key, untimed, whose whole screen goes through libvterm: the bottom rows must show the
// end of the text. False, after saying so, when they do not.
bool checkScreen(const std::string& program, const Document& document, Session& session,
                 ScreenReader& reader, std::string& ending) {
    reader.keepScreen();
    ending += ".";
    sendKeys(session, ".");
    Arrival arrival = reader.waitFor(session.master, expectationAfter(ending, program == "nupo"),
                                     Clock::now() + KEY_TIMEOUT);
    if (arrival != Arrival::Whole) {
        reportFailure(program, document, "screen check", arrival, reader);
        return false;
    }
    std::vector<std::string> rows = reader.screenRows();
    if (!showsEnding(rows, ending)) {
        std::fprintf(stderr, "  %s on %s: the screen does not show the end of the text:\n",
                     program.c_str(), document.label.c_str());
        for (const std::string& row : rows) {
            std::fprintf(stderr, "  |%s|\n", row.c_str());
        }
        return false;
    }
    return true;
}

// Types `typing` a key at a time, each once the screen of the one before has arrived whole, and
// notes the time of each and, when `keyBytes` is given, what the terminal got for it. False, after
// saying so, when a screen did not arrive.
bool typeKeys(const std::string& program, const Document& document, Session& session,
              ScreenReader& reader, std::string_view typing, std::string& ending,
              std::vector<double>& keyMs, std::vector<double>* keyBytes) {
    for (char key : typing) {
        ending += textOfKeys(std::string(1, key));
        Expectation expected = expectationAfter(ending, program == "nupo");
        std::uint64_t before = reader.bytesRead();
        Clock::time_point sent = Clock::now();
        sendKeys(session, std::string(1, key));
        Arrival arrival = reader.waitFor(session.master, expected, sent + KEY_TIMEOUT);
        if (arrival != Arrival::Whole) {
            reportFailure(program, document, "key", arrival, reader);
            return false;
        }
        keyMs.push_back(millisecondsSince(sent));
        if (keyBytes != nullptr) {
            keyBytes->push_back(static_cast<double>(reader.bytesRead() - before));
        }
    }
    return true;
}

// Types `typing` a key at a time, checks the screen after one more key, types again over the slow
// link (all but the floor, which would take seconds per key), then sends `paste` (when not empty)
// at once; `ending` follows the text.
void timeTyping(const std::string& program, const Options& options, const Document& document,
                Session& session, ScreenReader& reader, const std::string& typing,
                const std::string& paste, std::string& ending, SessionFigures& figures) {
    if (!typeKeys(program, document, session, reader, typing, ending, figures.keyMs,
                  &figures.keyBytes)) {
        return;
    }
    if (tellingOf(program) == Telling::Stream &&
        !checkScreen(program, document, session, reader, ending)) {
        return;
    }
    if (program != "floor") {
        reader.limitRate(options.linkRate);
        const bool typed =
            typeKeys(program, document, session, reader,
                     std::string_view(typing).substr(0, std::min(options.slowKeys, typing.size())),
                     ending, figures.slowKeyMs, nullptr);
        reader.limitRate(0);
        if (!typed) {
            return;
        }
    }
    figures.peakBytes = static_cast<double>(peakResident(session));
    if (paste.empty()) {
        return;
    }
    ending += textOfKeys(paste);
    Expectation expected = expectationAfter(ending, program == "nupo");
    Clock::time_point sent = Clock::now();
    sendKeys(session, paste);
    Arrival arrival = reader.waitFor(session.master, expected, sent + PASTE_TIMEOUT);
    if (arrival != Arrival::Whole) {
        reportFailure(program, document, "paste", arrival, reader);
        figures.pasteTimedOut = arrival == Arrival::TimedOut;
        return;
    }
    figures.pasteMs = millisecondsSince(sent);
}

}  // namespace

Document makeDocument(const std::string& directory, std::size_t cells) {
    Document document;
    document.cells = cells;
    document.label = sizeLabel(cells);
    std::string stem = directory + "/doc-" + std::to_string(cells);
    document.editorFile = stem + ".qzn";
    document.plainFile = stem + ".txt";
    std::string text = makeText(cells - 1, static_cast<unsigned>(cells));
    writeDocument(document.editorFile, text);
    writeFile(document.plainFile, text);
    document.ending = text.substr(text.size() > 1024 ? text.size() - 1024 : 0);
    document.lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    return document;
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
    return document;
}

SessionFigures runNoBreakSession(const Options& options, const Document& document) {
    SessionFigures figures;
    ScreenReader reader(Telling::Stream);
    Expectation mark;
    mark.marker = "\xE2\x95\x91";
    Session session;
    Clock::time_point start = Clock::now();
    if (!startSession(session, {options.nupo, document.editorFile}, "/tmp")) {
        return figures;
    }
    Arrival arrival = reader.waitFor(session.master, mark, start + OPEN_TIMEOUT);
    if (arrival == Arrival::Whole) {
        figures.openMs = millisecondsSince(start);
        sendKeys(session, "x");
        arrival = reader.waitFor(session.master, mark, Clock::now() + KEY_TIMEOUT);
    }
    if (arrival == Arrival::Whole) {
        figures.peakBytes = static_cast<double>(peakResident(session));
    } else {
        reportFailure("nupo", document, "open and a key", arrival, reader);
    }
    endSession(session);
    return figures;
}

// One program on one document: open, then (when `typing` is not empty) type and paste, then
// (the editor only) save.
SessionFigures runSession(const std::string& program, const Options& options,
                          const Document& document, const std::string& typing,
                          const std::string& paste) {
    SessionFigures figures;
    ScreenReader reader(tellingOf(program));
    Session session;
    std::string ending = document.ending;
    Expectation expected = expectationAfter(ending, false);
    if (program == "nano") {
        expected.anywhere = "lines ]";
    }
    if (program == "nupo") {
        reader.keepScreen();
    }
    Clock::time_point start = Clock::now();
    if (!startSession(session, commandFor(program, options, document), "/tmp")) {
        return figures;
    }
    Arrival arrival = reader.waitFor(session.master, expected, start + OPEN_TIMEOUT);
    if (arrival != Arrival::Whole) {
        reportFailure(program, document, "open", arrival, reader);
        endSession(session);
        return figures;
    }
    figures.openMs = millisecondsSince(start);
    if (program == "nupo") {
        reader.switchToScreen();
    }
    if (!typing.empty()) {
        timeTyping(program, options, document, session, reader, typing, paste, ending, figures);
    }
    bool stillThere =
        typing.empty() || figures.pasteMs >= 0 || (paste.empty() && figures.peakBytes >= 0);
    if (program == "nupo" && stillThere) {
        figures.saveMs = timeSave(program, document, session, reader);
    }
    endSession(session);
    return figures;
}

// What a save cannot do without: write the document's bytes to a new file beside it, flush them to
// the disk, and rename the file over a name.
// One read of the document file into a newly allocated array, as the harness itself does it.
double timeReadFloor(const Document& document) {
    Clock::time_point start = Clock::now();
    int file = open(document.editorFile.c_str(), O_RDONLY);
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
    return got == length ? millisecondsSince(start) : -1;
}

double timeSaveFloor(const Document& document, const std::string& bytes) {
    std::string temporary = document.editorFile + ".floor-tmp";
    std::string target = document.editorFile + ".floor";
    Clock::time_point start = Clock::now();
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
    double ms = millisecondsSince(start);
    unlink(temporary.c_str());
    unlink(target.c_str());
    return done ? ms : -1;
}
