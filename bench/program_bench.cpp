// The program benchmark: the real editor, the floor and GNU nano, each started in a
// pseudo-terminal on the same documents, timed per key, per paste and per start.
//
//   program_bench [--nupo PATH] [--nano PATH] [--rounds N] [--sizes 1K,100K,1M,10M]
//                 [--open-sizes 64M] [--keys N] [--paste N] [--programs floor,nupo,nano]
//
// On each document of --sizes a program is opened, typed into, pasted into, and (the editor only)
// saved from its file menu; on each of --open-sizes it is only opened and saved. Every round runs
// each program once per document, in an order that turns from round to round; the table quotes
// medians over all rounds. Progress goes to standard error, the table (Markdown)
// to standard output.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/program_floor.h"
#include "bench/program_reader.h"
#include "bench/program_terminal.h"
#include "bench/program_texts.h"

namespace {

struct Options {
    std::string nupo = NUPO_DEFAULT_PATH;
    std::string nano = "/usr/bin/nano";
    int rounds = 5;
    std::vector<std::size_t> sizes = {1 << 10, 100 << 10, 1 << 20, 10 << 20};
    std::vector<std::size_t> openSizes = {64 << 20};
    std::size_t keys = 200;
    std::size_t paste = 1000;
    std::vector<std::string> programs = {"floor", "nupo", "nano"};
};

// What one program did on one document in one round; a negative time is a wait that failed.
struct SessionFigures {
    double openMs = -1;
    std::vector<double> keyMs;
    std::vector<double> keyBytes;
    double pasteMs = -1;
    bool pasteTimedOut = false;
    double peakBytes = -1;
    double saveMs = -1;
    double readMs = -1;
};

// Every round of one program on one document.
struct CaseFigures {
    std::vector<double> openMs;
    std::vector<double> keyMs;
    std::vector<double> keyBytes;
    std::vector<double> pasteMs;
    // Once a paste has outlasted its wait, later rounds do not paste again.
    bool pasteTimedOut = false;
    std::vector<double> peakBytes;
    std::vector<double> saveMs;
    std::vector<double> readMs;
};

struct Document {
    std::size_t cells = 0;
    std::string label;
    std::string editorFile;
    std::string plainFile;
    // The end of the text: enough for what a screen shows of it.
    std::string ending;
    std::size_t lines = 0;
};

constexpr auto KEY_TIMEOUT = std::chrono::seconds(10);
constexpr auto OPEN_TIMEOUT = std::chrono::seconds(60);
constexpr auto PASTE_TIMEOUT = std::chrono::seconds(60);
constexpr auto MENU_TIMEOUT = std::chrono::seconds(60);
// The file menu's last words, which end its screen.
constexpr char MENU_END[] = "0. Wyjsc";
constexpr std::size_t TAIL_LENGTH = 48;

std::string sizeLabel(std::size_t bytes) {
    if (bytes >= (1 << 20) && bytes % (1 << 20) == 0) {
        return std::to_string(bytes >> 20) + " MiB";
    }
    return std::to_string(bytes >> 10) + " KiB";
}

bool parseSize(const std::string& text, std::size_t& bytes) {
    char* end = nullptr;
    unsigned long long number = std::strtoull(text.c_str(), &end, 10);
    std::string unit = end;
    if (unit == "K") {
        number <<= 10;
    } else if (unit == "M") {
        number <<= 20;
    } else if (!unit.empty() || number < 2) {
        return false;
    }
    bytes = static_cast<std::size_t>(number);
    return true;
}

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

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    if (text.empty()) {
        return items;
    }
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) {
            comma = text.size();
        }
        items.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return items;
}

bool parseSizes(const std::string& text, std::vector<std::size_t>& sizes) {
    sizes.clear();
    for (const std::string& item : splitList(text)) {
        std::size_t bytes = 0;
        if (!parseSize(item, bytes)) {
            return false;
        }
        sizes.push_back(bytes);
    }
    return true;
}

bool parseOptions(int argc, char** argv, Options& options) {
    for (int at = 1; at + 1 < argc; at += 2) {
        std::string name = argv[at];
        std::string value = argv[at + 1];
        if (name == "--nupo") {
            options.nupo = value;
        } else if (name == "--nano") {
            options.nano = value;
        } else if (name == "--rounds") {
            options.rounds = std::max(1, std::atoi(value.c_str()));
        } else if (name == "--keys") {
            options.keys = std::max<std::size_t>(2, std::strtoul(value.c_str(), nullptr, 10));
        } else if (name == "--paste") {
            options.paste = std::max<std::size_t>(2, std::strtoul(value.c_str(), nullptr, 10));
        } else if (name == "--programs") {
            options.programs = splitList(value);
        } else if (name == "--sizes") {
            if (!parseSizes(value, options.sizes)) {
                return false;
            }
        } else if (name == "--open-sizes") {
            if (!parseSizes(value, options.openSizes)) {
                return false;
            }
        } else {
            return false;
        }
    }
    return argc % 2 == 1;
}

Document makeDocument(const std::string& directory, std::size_t cells) {
    Document document;
    document.cells = cells;
    document.label = sizeLabel(cells);
    std::string stem = directory + "/doc-" + std::to_string(cells);
    document.editorFile = stem + ".qzn";
    document.plainFile = stem + ".txt";
    std::string text = makeText(cells - 1, static_cast<unsigned>(cells));
    writeDocument(document.editorFile, text);
    writePlainFile(document.plainFile, text);
    document.ending = text.substr(text.size() > 1024 ? text.size() - 1024 : 0);
    document.lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    return document;
}

// The screen after the text `ending` (the document's last bytes and what was typed since).
Expectation expectationAfter(const std::string& ending) {
    Expectation expected;
    std::string visible = visibleText(ending);
    expected.tail = visible.substr(visible.size() > TAIL_LENGTH ? visible.size() - TAIL_LENGTH : 0);
    std::size_t lastBreak = ending.rfind('\n');
    expected.line = ending.substr(lastBreak + 1);
    std::size_t breakBefore =
        lastBreak == 0 ? std::string::npos : ending.rfind('\n', lastBreak - 1);
    expected.above = ending.substr(breakBefore + 1, lastBreak - breakBefore - 1);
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
        std::string row = rows[last - at];
        row.erase(row.find_last_not_of(' ') + 1);
        if (row != lines[lines.size() - at]) {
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
    Arrival arrival =
        reader.waitFor(session.master, expectationAfter(ending), Clock::now() + KEY_TIMEOUT);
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

// Types `typing` a key at a time, checks the screen after one more key, then sends `paste`
// (when not empty) at once; `ending` follows the text.
void timeTyping(const std::string& program, const Document& document, Session& session,
                ScreenReader& reader, const std::string& typing, const std::string& paste,
                std::string& ending, SessionFigures& figures) {
    for (char key : typing) {
        ending += textOfKeys(std::string(1, key));
        Expectation expected = expectationAfter(ending);
        std::uint64_t before = reader.bytesRead();
        Clock::time_point sent = Clock::now();
        sendKeys(session, std::string(1, key));
        Arrival arrival = reader.waitFor(session.master, expected, sent + KEY_TIMEOUT);
        if (arrival != Arrival::Whole) {
            reportFailure(program, document, "key", arrival, reader);
            return;
        }
        figures.keyMs.push_back(millisecondsSince(sent));
        figures.keyBytes.push_back(static_cast<double>(reader.bytesRead() - before));
    }
    if (tellingOf(program) == Telling::Stream &&
        !checkScreen(program, document, session, reader, ending)) {
        return;
    }
    figures.peakBytes = static_cast<double>(peakResident(session));
    if (paste.empty()) {
        return;
    }
    ending += textOfKeys(paste);
    Expectation expected = expectationAfter(ending);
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

// One program on one document: open, then (when `typing` is not empty) type and paste, then
// (the editor only) save.
SessionFigures runSession(const std::string& program, const Options& options,
                          const Document& document, const std::string& typing,
                          const std::string& paste) {
    SessionFigures figures;
    ScreenReader reader(tellingOf(program));
    Session session;
    std::string ending = document.ending;
    Expectation expected = expectationAfter(ending);
    if (program == "nano") {
        expected.anywhere = "lines ]";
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
    if (!typing.empty()) {
        timeTyping(program, document, session, reader, typing, paste, ending, figures);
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

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string fileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void append(std::vector<double>& to, const std::vector<double>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

void addSession(CaseFigures& figures, const SessionFigures& session) {
    if (session.openMs >= 0) {
        figures.openMs.push_back(session.openMs);
    }
    append(figures.keyMs, session.keyMs);
    append(figures.keyBytes, session.keyBytes);
    if (session.pasteMs >= 0) {
        figures.pasteMs.push_back(session.pasteMs);
    }
    figures.pasteTimedOut = figures.pasteTimedOut || session.pasteTimedOut;
    if (session.peakBytes >= 0) {
        figures.peakBytes.push_back(session.peakBytes);
    }
    if (session.saveMs >= 0) {
        figures.saveMs.push_back(session.saveMs);
    }
    if (session.readMs >= 0) {
        figures.readMs.push_back(session.readMs);
    }
}

// The value below which `fraction` of `values` lie; negative when there are none.
double quantile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return -1;
    }
    std::sort(values.begin(), values.end());
    double place = fraction * static_cast<double>(values.size() - 1);
    std::size_t below = static_cast<std::size_t>(place);
    std::size_t above = std::min(below + 1, values.size() - 1);
    double share = place - static_cast<double>(below);
    return values[below] * (1 - share) + values[above] * share;
}

double median(const std::vector<double>& values) {
    return quantile(values, 0.5);
}

std::string formatTime(double ms) {
    char text[32];
    if (ms < 0) {
        return "—";
    }
    if (ms < 1) {
        std::snprintf(text, sizeof text, "%.3f ms", ms);
    } else if (ms < 10) {
        std::snprintf(text, sizeof text, "%.2f ms", ms);
    } else if (ms < 1000) {
        std::snprintf(text, sizeof text, "%.1f ms", ms);
    } else {
        std::snprintf(text, sizeof text, "%.2f s", ms / 1000);
    }
    return text;
}

std::string formatSpread(const std::vector<double>& values) {
    if (values.empty()) {
        return "—";
    }
    return formatTime(median(values)) + " (" + formatTime(quantile(values, 0.1)) + "–" +
           formatTime(quantile(values, 0.9)) + ")";
}

std::string formatRatio(double numerator, double denominator) {
    if (numerator < 0 || denominator <= 0) {
        return "—";
    }
    char text[32];
    std::snprintf(text, sizeof text, numerator / denominator < 10 ? "%.2f×" : "%.0f×",
                  numerator / denominator);
    return text;
}

std::string formatMebibytes(double bytes) {
    if (bytes < 0) {
        return "—";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", bytes / (1 << 20));
    return text;
}

// The median paste; a paste that outlasted its wait shows as more than the wait.
std::string formatPaste(const CaseFigures& figures) {
    if (figures.pasteTimedOut) {
        std::string text = "> ";
        text.append(std::to_string(PASTE_TIMEOUT.count())).append(" s");
        return text;
    }
    return formatTime(median(figures.pasteMs));
}

using Results = std::map<std::string, std::map<std::size_t, CaseFigures>>;

const CaseFigures& figuresOf(const Results& results, const std::string& program, std::size_t size) {
    static const CaseFigures none;
    auto byProgram = results.find(program);
    if (byProgram == results.end()) {
        return none;
    }
    auto bySize = byProgram->second.find(size);
    return bySize == byProgram->second.end() ? none : bySize->second;
}

std::string cpuModel() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("model name", 0) == 0) {
            return line.substr(line.find(':') + 2);
        }
    }
    return "unknown";
}

void printMachine(const Options& options) {
    utsname system{};
    uname(&system);
    std::printf("Machine: %ld processors online, %s, Linux %s. %d rounds; nupo %s, nano %s.\n\n",
                sysconf(_SC_NPROCESSORS_ONLN), cpuModel().c_str(), system.release, options.rounds,
                options.nupo.c_str(), options.nano.c_str());
}

void printTables(const Results& results, const Options& options) {
    printMachine(options);
    std::printf(
        "Typing, %zu keys, each sent once the screen of the one before has arrived whole "
        "(time per key: median, 10th–90th percentile):\n\n",
        options.keys);
    std::printf(
        "| Document | Floor | nupo | nupo ÷ floor | nano | nupo ÷ nano | bytes per key, "
        "nupo ÷ floor |\n|---|---|---|---|---|---|---|\n");
    for (std::size_t size : options.sizes) {
        const CaseFigures& floor = figuresOf(results, "floor", size);
        const CaseFigures& nupo = figuresOf(results, "nupo", size);
        const CaseFigures& nano = figuresOf(results, "nano", size);
        std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", sizeLabel(size).c_str(),
                    formatSpread(floor.keyMs).c_str(), formatSpread(nupo.keyMs).c_str(),
                    formatRatio(median(nupo.keyMs), median(floor.keyMs)).c_str(),
                    formatSpread(nano.keyMs).c_str(),
                    formatRatio(median(nupo.keyMs), median(nano.keyMs)).c_str(),
                    formatRatio(median(nupo.keyBytes), median(floor.keyBytes)).c_str());
    }
    std::printf(
        "\nPaste, %zu keys sent at once; the time until the last screen has arrived whole "
        "(median):\n\n",
        options.paste);
    std::printf(
        "| Document | Floor | nupo | nupo ÷ floor | nano | nupo ÷ nano |\n"
        "|---|---|---|---|---|---|\n");
    for (std::size_t size : options.sizes) {
        double floor = median(figuresOf(results, "floor", size).pasteMs);
        double nupo = median(figuresOf(results, "nupo", size).pasteMs);
        double nano = median(figuresOf(results, "nano", size).pasteMs);
        std::printf(
            "| %s | %s | %s | %s | %s | %s |\n", sizeLabel(size).c_str(),
            formatPaste(figuresOf(results, "floor", size)).c_str(),
            formatPaste(figuresOf(results, "nupo", size)).c_str(), formatRatio(nupo, floor).c_str(),
            formatPaste(figuresOf(results, "nano", size)).c_str(), formatRatio(nupo, nano).c_str());
    }
    std::vector<std::size_t> allSizes = options.sizes;
    allSizes.insert(allSizes.end(), options.openSizes.begin(), options.openSizes.end());
    std::printf(
        "\nOpen: from the start of the program to its first whole screen (median); the "
        "floor reads the file into a new array and writes one frame; \"read\" is one read of the "
        "file into a new array, in the harness:\n\n");
    std::printf(
        "| Document | Floor | read | nupo | nupo ÷ floor | nano | nupo ÷ nano |\n"
        "|---|---|---|---|---|---|---|\n");
    for (std::size_t size : allSizes) {
        double floor = median(figuresOf(results, "floor", size).openMs);
        double reading = median(figuresOf(results, "floor", size).readMs);
        double nupo = median(figuresOf(results, "nupo", size).openMs);
        double nano = median(figuresOf(results, "nano", size).openMs);
        std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", sizeLabel(size).c_str(),
                    formatTime(floor).c_str(), formatTime(reading).c_str(),
                    formatTime(nupo).c_str(), formatRatio(nupo, floor).c_str(),
                    formatTime(nano).c_str(), formatRatio(nupo, nano).c_str());
    }
    std::printf(
        "\nSave: the answer \"1\" in the file menu, until the menu stands again (median); "
        "the floor writes the document's bytes to a new file, flushes them to the disk and "
        "renames the file:\n\n");
    std::printf("| Document | Floor | nupo | nupo ÷ floor |\n|---|---|---|---|\n");
    for (std::size_t size : allSizes) {
        double floor = median(figuresOf(results, "floor", size).saveMs);
        double nupo = median(figuresOf(results, "nupo", size).saveMs);
        std::printf("| %s | %s | %s | %s |\n", sizeLabel(size).c_str(), formatTime(floor).c_str(),
                    formatTime(nupo).c_str(), formatRatio(nupo, floor).c_str());
    }
    std::printf(
        "\nMemory: peak resident size after typing (VmHWM, median), and what is left of it "
        "after 2.5 times the document:\n\n");
    std::printf(
        "| Document | nupo | nupo − 2.5 × document | nano | nano − 2.5 × document |\n"
        "|---|---|---|---|---|\n");
    for (std::size_t size : options.sizes) {
        double nupo = median(figuresOf(results, "nupo", size).peakBytes);
        double nano = median(figuresOf(results, "nano", size).peakBytes);
        double allowed = 2.5 * static_cast<double>(size);
        std::printf(
            "| %s | %s | %s | %s | %s |\n", sizeLabel(size).c_str(), formatMebibytes(nupo).c_str(),
            nupo < 0 ? "—" : formatMebibytes(nupo - allowed).c_str(), formatMebibytes(nano).c_str(),
            nano < 0 ? "—" : formatMebibytes(nano - allowed).c_str());
    }
}

// Every round of every program on `document`, then the document's files are removed.
void runDocument(const Document& document, const std::vector<std::string>& programs,
                 const Options& options, const std::string& typing, const std::string& paste,
                 Results& results) {
    std::string bytes = fileBytes(document.editorFile);
    for (int round = 0; round < options.rounds; ++round) {
        SessionFigures saveFloor;
        sync();
        // The first write of a round finds the page cache cold and can take several times as long
        // as the next; the floor is the least, so the better of two.
        saveFloor.saveMs = timeSaveFloor(document, bytes);
        saveFloor.saveMs = std::min(saveFloor.saveMs, timeSaveFloor(document, bytes));
        saveFloor.readMs = timeReadFloor(document);
        addSession(results["floor"][document.cells], saveFloor);
        for (std::size_t turn = 0; turn < programs.size(); ++turn) {
            const std::string& program =
                programs[(turn + static_cast<std::size_t>(round)) % programs.size()];
            // The editor's save of the round before changed the file. What is written goes to the
            // disk first, so that no save's flush pays for it.
            writeBytes(document.editorFile, bytes);
            sync();
            CaseFigures& figures = results[program][document.cells];
            SessionFigures session =
                runSession(program, options, document, typing, figures.pasteTimedOut ? "" : paste);
            addSession(figures, session);
            std::fprintf(stderr, "%s round %d %-5s: open %s, key %s, paste %s, save %s\n",
                         document.label.c_str(), round + 1, program.c_str(),
                         formatTime(session.openMs).c_str(),
                         formatTime(median(session.keyMs)).c_str(),
                         formatTime(session.pasteMs).c_str(), formatTime(session.saveMs).c_str());
        }
    }
    unlink(document.editorFile.c_str());
    unlink(document.plainFile.c_str());
}

bool programAvailable(const std::string& program, const Options& options) {
    if (program == "nupo") {
        return access(options.nupo.c_str(), X_OK) == 0;
    }
    if (program == "nano") {
        return access(options.nano.c_str(), X_OK) == 0;
    }
    return program == "floor";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--floor-child") == 0) {
        return runFloor(argv[2]);
    }
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s [--nupo PATH] [--nano PATH] [--rounds N] [--sizes 1K,100K,1M,10M] "
                     "[--open-sizes 64M] [--keys N] [--paste N] [--programs floor,nupo,nano]\n",
                     argv[0]);
        return 2;
    }
    std::vector<std::string> programs;
    for (const std::string& program : options.programs) {
        if (programAvailable(program, options)) {
            programs.push_back(program);
        } else {
            std::fprintf(stderr, "skipping %s: not found\n", program.c_str());
        }
    }
    char pattern[] = "/tmp/program-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        return 1;
    }
    std::string directory = pattern;
    std::string typing = makeKeys(options.keys - 1, 7) + "\r";
    std::string paste = makeKeys(options.paste - 1, 11) + "\r";

    Results results;
    for (std::size_t size : options.sizes) {
        runDocument(makeDocument(directory, size), programs, options, typing, paste, results);
    }
    for (std::size_t size : options.openSizes) {
        runDocument(makeDocument(directory, size), programs, options, "", "", results);
    }
    std::filesystem::remove_all(directory);
    printTables(results, options);
    return 0;
}
