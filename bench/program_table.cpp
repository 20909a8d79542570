/*
 * Turns the figures of a benchmark run into Markdown tables on standard output. printTables at the
 * end calls one printer per table; each looks up figures by program name, document size and, for
 * keys, position, reduces the rounds to a median, mean or extreme, and hands the number to a
 * formatter. A negative number stands for a missing figure throughout: ratios of it are given as
 * -1, and formatters show it as a dash. The goals' table goes through a list of function pointers,
 * so its verdicts come from the same figures as the tables before it.
 */
#include "bench/program_table.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "bench/program_session.h"
#include "bench/program_terminal.h"

namespace {

// One window's worth beyond nano's: every cell of the window and a move to each of its rows.
constexpr double WINDOW_BYTES = TERMINAL_COLUMNS * TERMINAL_ROWS + 8 * TERMINAL_ROWS;
// A queue is hundreds of times a lone key; twice is within the spread of lone keys.
constexpr double NO_QUEUE_RATIO = 2;

// Joins the median with the 10th and 90th percentiles, as in "1.20 ms (1.00 ms–1.50 ms)".
// Emptiness is tested first, so that a row without figures shows one dash and not three.
std::string formatSpread(const std::vector<double>& values) {
    if (values.empty()) {
        return "—";
    }
    return formatTime(median(values)) + " (" + formatTime(quantile(values, 0.1)) + "–" +
           formatTime(quantile(values, 0.9)) + ")";
}

// Shows a dash when the numerator is missing or when the denominator is missing or zero, which
// also keeps the division below from dividing by zero. A numerator of zero is a real figure and
// gives "0.00×".
std::string formatRatio(double numerator, double denominator) {
    if (numerator < 0 || denominator <= 0) {
        return "—";
    }
    char text[32];
    // Two decimals below 10 and none from there on: 3 against 2 gives "1.50×", 250 against 2 gives
    // "125×". The choice is made on the unrounded ratio, so 9.996 still takes the first form and
    // shows as "10.00×".
    std::snprintf(text, sizeof text, numerator / denominator < 10 ? "%.2f×" : "%.0f×",
                  numerator / denominator);
    return text;
}

// A goal's ratio, to three decimals near its bound, where the verdict is decided.
std::string formatGoalRatio(double ratio) {
    if (ratio < 0) {
        return "—";
    }
    // The extra decimal is for bounds such as 1: a ratio of 1.004 would read "1.00×" in
    // formatRatio but reads "1.004×" here, so that a "no" beside it makes sense.
    char text[32];
    std::snprintf(text, sizeof text, ratio < 10 ? "%.3f×" : "%.0f×", ratio);
    return text;
}

// Rounds to a whole number, since a median may fall between two counts. Formats both byte counts
// and the numbers of reads in formatSeen.
std::string formatCount(double count) {
    if (count < 0) {
        return "—";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", count);
    return text;
}

// The unit is added only when there are values; formatCount alone would turn a missing figure into
// a dash followed by " B".
std::string formatBytes(const std::vector<double>& values) {
    return values.empty() ? "—" : formatCount(median(values)) + " B";
}

// A difference of sizes, which can be below zero.
std::string formatMebibytesDifference(double bytes) {
    // The sign is printed for gains too, so 3145728 bytes read "+3.0 MiB" and the same below zero
    // "-3.0 MiB". No value is taken as missing here, so callers must test their figure before they
    // subtract from it.
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f MiB", bytes / (1 << 20));
    return text;
}

// Unlike the difference above, a size below zero can only mean that there is no figure, and shows
// as a dash.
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
    // The time-out goes before the times: once it is set, pasteMs is not looked at. The limit is
    // read from PASTE_TIMEOUT, so with its 60 seconds the cell reads "> 60 s" and follows a change
    // of the constant.
    if (figures.pasteTimedOut) {
        std::string text = "> ";
        text.append(std::to_string(PASTE_TIMEOUT.count())).append(" s");
        return text;
    }
    return formatTime(median(figures.pasteMs));
}

// The last key of a burst; a burst that outlasted its wait shows as more than the wait.
std::string formatBurst(const KeyFigures& keys) {
    // The limit shows only when no burst gave a time. If some rounds did and others timed out, the
    // spread is that of the rounds that did. The 30 s is written out here and again, in
    // milliseconds, in burstLast; the two must change together.
    if (keys.burstLastMs.empty() && keys.burstsTimedOut > 0) {
        return "> 30 s";
    }
    return formatSpread(keys.burstLastMs);
}

// The number behind formatBurst's cell, for use in ratios. When every burst timed out it gives the
// wait itself, 30000 ms, so the ratio is a lower bound: against a lone key of 50 ms it is 600, far
// above NO_QUEUE_RATIO, and the goal fails instead of showing as missing.
double burstLast(const KeyFigures& keys) {
    if (keys.burstLastMs.empty() && keys.burstsTimedOut > 0) {
        return 30000;
    }
    return median(keys.burstLastMs);
}

// Takes the first "model name" line, so a machine with several processor models is named by the
// first one listed. Some architectures have no such line in /proc/cpuinfo; the loop then runs to
// the end and the result is "unknown", as it is when the file cannot be opened.
std::string cpuModel() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("model name", 0) == 0) {
            // The line has the form "model name : text"; adding 2 to the place of the colon skips
            // the colon and the space after it.
            return line.substr(line.find(':') + 2);
        }
    }
    return "unknown";
}

// The first three fields of /proc/loadavg are the averages over 1, 5 and 15 minutes. They stay
// strings, since they are only printed; if the file cannot be read they stay empty.
std::string loadAverage() {
    std::ifstream load("/proc/loadavg");
    std::string one;
    std::string five;
    std::string fifteen;
    load >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// The load average is read when this runs, which is after the measurements, hence "at the end" in
// the text. It shows whether something else kept the machine busy.
void printMachine(const Options& options, double seconds) {
    // Zeroed first, so that the release is an empty string and not stray bytes should uname fail.
    utsname system{};
    uname(&system);
    std::printf(
        "Machine: %ld processors online, %s, Linux %s; load average at the end %s. %d rounds "
        "in %.0f s; nupo %s, nano %s.\n\n",
        sysconf(_SC_NPROCESSORS_ONLN), cpuModel().c_str(), system.release, loadAverage().c_str(),
        options.rounds, seconds, options.nupo.c_str(), options.nano.c_str());
}

// The keys' rows of a table: one a position, and the Backspaces that joined lines.
struct KeyRow {
    // Where the keys went; together with the size it selects the KeyFigures of the row.
    Position position;
    // Chooses the join figures in place of the plain key figures of the same session; keyRows sets
    // it only for Backspace.
    bool joins;
};

// Gives the rows in the order of the options. Positions of Start and Backspace give three rows:
// start, backspace, and backspace joining lines directly under it.
std::vector<KeyRow> keyRows(const Options& options) {
    std::vector<KeyRow> rows;
    for (const Position position : options.positions) {
        rows.push_back({position, false});
        if (position == Position::Backspace) {
            rows.push_back({position, true});
        }
    }
    return rows;
}

std::string rowName(const KeyRow& row) {
    return row.joins ? "backspace, joining lines" : positionName(row.position);
}

// Returns a reference into `keys`, with no copy of the times, so it must not outlive the
// KeyFigures it was given.
const std::vector<double>& keyTimes(const KeyFigures& keys, bool joins) {
    return joins ? keys.joinMs : keys.keyMs;
}

// The bytes that belong to keyTimes; both must be asked with the same `joins`, or a row would set
// the times of one kind of key beside the bytes of the other.
const std::vector<double>& keyBytes(const KeyFigures& keys, bool joins) {
    return joins ? keys.joinBytes : keys.keyBytes;
}

// Prints one line for each size and KeyRow. Both lines of a Backspace position come from the same
// KeyFigures and differ only in which vectors are read.
void printTyping(const Results& results, const Options& options) {
    std::printf(
        "Typing, %zu keys one at a time, each once the one before is answered (time a key: "
        "median, 10th–90th percentile; bytes a key: median); the insert of one cell timed in the "
        "benchmark's own process:\n\n",
        options.keys);
    std::printf(
        "| Document | Keys | nupo | bytes | nano | bytes | nupo ÷ nano | nupo − nano, bytes | "
        "insert of one cell |\n|---|---|---|---|---|---|---|---|---|\n");
    for (std::size_t size : options.sizes) {
        // The insert was timed per document size, not per position, so one figure is repeated on
        // every row of that size.
        const double insert = median(figuresOf(results, "floor", size).insertMs);
        for (const KeyRow& row : keyRows(options)) {
            const KeyFigures& nupo = keysOf(results, "nupo", size, row.position);
            const KeyFigures& nano = keysOf(results, "nano", size, row.position);
            const double nupoBytes = median(keyBytes(nupo, row.joins));
            const double nanoBytes = median(keyBytes(nano, row.joins));
            // The difference of bytes is cut to a whole number toward zero, so 120.5 against 110
            // shows as 10. It is tested for missing figures beforehand, because a real difference
            // may be negative and could not be told from a missing one afterwards. The temporary
            // strings behind each c_str() live until printf returns.
            std::printf(
                "| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", sizeLabel(size).c_str(),
                rowName(row).c_str(), formatSpread(keyTimes(nupo, row.joins)).c_str(),
                formatBytes(keyBytes(nupo, row.joins)).c_str(),
                formatSpread(keyTimes(nano, row.joins)).c_str(),
                formatBytes(keyBytes(nano, row.joins)).c_str(),
                formatRatio(median(keyTimes(nupo, row.joins)), median(keyTimes(nano, row.joins)))
                    .c_str(),
                nupoBytes < 0 || nanoBytes < 0
                    ? "—"
                    : std::to_string(static_cast<long>(nupoBytes - nanoBytes)).c_str(),
                formatTime(insert).c_str());
        }
    }
}

// Only nupo is listed. The bytes and time after the keys vary by position, while the whole redraw
// belongs to the size and repeats on each of its rows, so that it can be read beside them.
void printResync(const Results& results, const Options& options) {
    std::printf(
        "\nThe resync: after the last key of the %zu (and of the %zu over the link), the bytes "
        "that came after its answer, and the time from that key until the window and the "
        "scrollback were those of a whole redraw (median); beside it a whole redraw, the first "
        "screen, from its clearing to its last byte:\n\n",
        options.keys, options.slowKeys);
    std::printf(
        "| Document | Keys | bytes | time | over the link: bytes | time | whole redraw: bytes | "
        "time |\n|---|---|---|---|---|---|---|---|\n");
    for (std::size_t size : options.sizes) {
        const CaseFigures& figures = figuresOf(results, "nupo", size);
        for (const Position position : options.positions) {
            const KeyFigures& nupo = keysOf(results, "nupo", size, position);
            std::printf("| %s | %s | %s | %s | %s | %s | %s | %s |\n", sizeLabel(size).c_str(),
                        positionName(position), formatBytes(nupo.resyncBytes).c_str(),
                        formatTime(median(nupo.resyncMs)).c_str(),
                        formatBytes(nupo.slowResyncBytes).c_str(),
                        formatTime(median(nupo.slowResyncMs)).c_str(),
                        formatBytes(figures.redrawBytes).c_str(),
                        formatTime(median(figures.redrawMs)).c_str());
        }
    }
}

// The mean of all `values`: what a run of keys took, a key.
double mean(const std::vector<double>& values) {
    // One negative value makes the whole mean missing, since a sum that took in -1 for a key would
    // come out too small. An empty list gives -1 as well, which also avoids dividing by zero.
    double sum = 0;
    for (const double value : values) {
        if (value < 0) {
            return -1;
        }
        sum += value;
    }
    return values.empty() ? -1 : sum / static_cast<double>(values.size());
}

// The -1 for an empty list becomes a dash in formatTime; max_element on an empty range would
// return its end, which must not be read.
double slowest(const std::vector<double>& values) {
    return values.empty() ? -1 : *std::max_element(values.begin(), values.end());
}

void printKeysInARow(const Results& results, const Options& options) {
    // Keeps only the row sizes that are also among the sizes of this run, in the order of
    // rowSizes. With none left the function returns before its heading, so that no empty table is
    // printed.
    std::vector<std::size_t> sizes;
    for (std::size_t size : options.rowSizes) {
        if (std::find(options.sizes.begin(), options.sizes.end(), size) != options.sizes.end()) {
            sizes.push_back(size);
        }
    }
    if (sizes.empty()) {
        return;
    }
    std::printf(
        "\n%zu keys in a row, one at a time, each once the one before is answered, in a session of "
        "their own: the time a key (the whole time of the keys of every round ÷ their number; the "
        "first key after the open is among them), the median key, the slowest, and the bytes of "
        "the resync after the last of them (median); the goal's ratio is the time a key ÷ "
        "(nano's + the insert of one cell):\n\n",
        options.rowKeys);
    std::printf(
        "| Document | Keys | nupo | median | slowest | resync bytes | nano | median | slowest | "
        "nupo ÷ (nano + insert) |\n|---|---|---|---|---|---|---|---|---|---|\n");
    for (std::size_t size : sizes) {
        const double insert = median(figuresOf(results, "floor", size).insertMs);
        // These two positions are fixed and do not follow options.positions, unlike the other
        // tables of keys.
        for (const Position position : {Position::Middle, Position::Start}) {
            // inARow gives the name under which these sessions are kept, apart from the ordinary
            // ones of the same program, so the two sets of key times do not mix.
            const KeyFigures& nupo = keysOf(results, inARow("nupo"), size, position);
            const KeyFigures& nano = keysOf(results, inARow("nano"), size, position);
            // The mean, not the median, because rare slow keys must count: 999 keys of 0.1 ms and
            // one of 100 ms have a median of 0.1 ms but a mean of about 0.2 ms.
            const double nupoKey = mean(nupo.keyMs);
            const double nanoKey = mean(nano.keyMs);
            // The ratio is worked out only when all three figures exist. Nano's must be above
            // zero; the insert may be zero, since it is only added to nano's time. With nupo at
            // 0.3 ms, nano at 0.2 ms and an insert of 0.1 ms it is 1.000.
            std::printf(
                "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", sizeLabel(size).c_str(),
                positionName(position), formatTime(nupoKey).c_str(),
                formatTime(median(nupo.keyMs)).c_str(), formatTime(slowest(nupo.keyMs)).c_str(),
                formatBytes(nupo.resyncBytes).c_str(), formatTime(nanoKey).c_str(),
                formatTime(median(nano.keyMs)).c_str(), formatTime(slowest(nano.keyMs)).c_str(),
                nanoKey <= 0 || insert < 0 || nupoKey < 0
                    ? "—"
                    : formatGoalRatio(nupoKey / (nanoKey + insert)).c_str());
        }
    }
}

// The last column divides the burst's last key by the median lone key over the same link. Near 1,
// the last key waited for little before it; a large value means that answers piled up behind the
// link.
void printSlowLink(const Results& results, const Options& options) {
    std::printf(
        "\nOver a slow link, the terminal drained at %zu bytes per second: %zu keys one at a time "
        "(median, 10th–90th percentile), then a burst of %zu keys, one every %.0f ms whether or "
        "not the one before is answered: the time from its last key until that key is answered "
        "(median, 10th–90th percentile over the rounds):\n\n",
        options.linkRate, options.slowKeys, options.burstKeys, options.burstGapMs);
    std::printf(
        "| Document | Keys | nupo | bytes | nano | nupo ÷ nano | last key of the burst: nupo | "
        "nano | nupo's last ÷ its lone key |\n|---|---|---|---|---|---|---|---|---|\n");
    for (std::size_t size : options.sizes) {
        for (const Position position : options.positions) {
            const KeyFigures& nupo = keysOf(results, "nupo", size, position);
            const KeyFigures& nano = keysOf(results, "nano", size, position);
            std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", sizeLabel(size).c_str(),
                        positionName(position), formatSpread(nupo.slowKeyMs).c_str(),
                        formatBytes(nupo.slowKeyBytes).c_str(),
                        formatSpread(nano.slowKeyMs).c_str(),
                        formatRatio(median(nupo.slowKeyMs), median(nano.slowKeyMs)).c_str(),
                        formatBurst(nupo).c_str(), formatBurst(nano).c_str(),
                        formatRatio(burstLast(nupo), median(nupo.slowKeyMs)).c_str());
        }
    }
}

// The most over the rounds, used where one bad round matters and a median would hide it.
double largest(const std::vector<double>& values) {
    return values.empty() ? -1 : *std::max_element(values.begin(), values.end());
}

// What the user saw while a resync came in: how many reads left the window showing other rows
// (the most over the rounds), and for how long (the longest).
std::string formatSeen(const std::vector<double>& windows, const std::vector<double>& ms) {
    // Returns two table cells in one string, with the bar between them. The row's format has one
    // %s for both, so the empty case must hold a bar too or the columns after it would shift.
    if (windows.empty()) {
        return "— | —";
    }
    return formatCount(largest(windows)) + " | " + formatTime(largest(ms));
}

void printSeenWhileResyncing(const Results& results, const Options& options) {
    std::printf(
        "\nWhat the user saw while the resync came in, replayed read by read through an emulator "
        "(over the link, 4 KiB a read): the reads after which the window showed other rows than "
        "the screen's, and for how long (the most of any round); on a terminal that shows every "
        "byte as it comes (nupo) and on one that answers that it knows synchronized output and "
        "shows an update only at its end (nupo-sync):\n\n");
    std::printf(
        "| Document | Keys | nupo: reads | for | over the link: reads | for | first, after the "
        "key | nupo-sync: reads | for | over the link: reads | for |\n"
        "|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (std::size_t size : options.sizes) {
        for (const Position position : options.positions) {
            const KeyFigures& plain = keysOf(results, "nupo", size, position);
            // The sessions on a terminal with synchronized output are kept under a program name of
            // their own, at the same size and position as the plain ones.
            const KeyFigures& held = keysOf(results, NUPO_SYNCHRONIZED, size, position);
            const double first = plain.slowResyncFirstOtherMs.empty()
                                     ? -1
                                     : *std::min_element(plain.slowResyncFirstOtherMs.begin(),
                                                         plain.slowResyncFirstOtherMs.end());
            std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", sizeLabel(size).c_str(),
                        positionName(position),
                        formatSeen(plain.resyncOtherWindows, plain.resyncOtherMs).c_str(),
                        formatSeen(plain.slowResyncOtherWindows, plain.slowResyncOtherMs).c_str(),
                        formatTime(largest(plain.slowResyncOtherWindows) > 0 ? first : -1).c_str(),
                        formatSeen(held.resyncOtherWindows, held.resyncOtherMs).c_str(),
                        formatSeen(held.slowResyncOtherWindows, held.slowResyncOtherMs).c_str());
        }
    }
}

// One goal's ratio at each size and position: a cell of the goals' table; `met` goes false when
// the ratio is above `most` or missing.
using RatioOf = double (*)(const Results&, const Options&, std::size_t, Position);

// The options are unnamed here but stay in the parameter list, because every goal's function must
// fit RatioOf.
double bytesBeyondNano(const Results& results, const Options&, std::size_t size,
                       Position position) {
    const double nupo = median(keysOf(results, "nupo", size, position).keyBytes);
    const double nano = median(keysOf(results, "nano", size, position).keyBytes);
    // Fewer bytes than nano count as 0, since a negative result would read as missing and fail the
    // goal. For a window of 80 by 25, WINDOW_BYTES is 2000 + 200 = 2200, so 1650 bytes a key
    // against nano's 550 give 1100 / 2200 = 0.5.
    return nupo < 0 || nano < 0 ? -1 : std::max(0.0, nupo - nano) / WINDOW_BYTES;
}

double timeAgainstGoal(const Results& results, const Options&, std::size_t size,
                       Position position) {
    const double nupo = median(keysOf(results, "nupo", size, position).keyMs);
    const double nano = median(keysOf(results, "nano", size, position).keyMs);
    // Below 1 MiB the insert is left out and nupo has to match nano alone. From there on its cost
    // is granted on top of nano's time: 3 ms against 2 ms and an insert of 2 ms gives 0.75.
    const double insert =
        size >= (1 << 20) ? median(figuresOf(results, "floor", size).insertMs) : 0;
    return nupo < 0 || nano <= 0 || insert < 0 ? -1 : nupo / (nano + insert);
}

// The slow-link counterpart of timeAgainstGoal, without the insert: its goal has a bound of 2 and
// holds only up to 1 MiB.
double linkAgainstNano(const Results& results, const Options&, std::size_t size,
                       Position position) {
    const double nupo = median(keysOf(results, "nupo", size, position).slowKeyMs);
    const double nano = median(keysOf(results, "nano", size, position).slowKeyMs);
    return nupo < 0 || nano <= 0 ? -1 : nupo / nano;
}

// Compares nupo with itself, not with nano. A burst that timed out in every round still has a
// number here through burstLast, so only a lack of both times and time-outs, or of a lone key,
// makes it missing.
double burstAgainstLoneKey(const Results& results, const Options&, std::size_t size,
                           Position position) {
    const KeyFigures& nupo = keysOf(results, "nupo", size, position);
    const double lone = median(nupo.slowKeyMs);
    const double last = burstLast(nupo);
    return lone <= 0 || last < 0 ? -1 : last / lone;
}

double resyncAgainstRedraw(const Results& results, const Options& options, std::size_t size,
                           Position position) {
    const double resync = median(keysOf(results, "nupo", size, position).resyncMs);
    const double redraw = median(figuresOf(results, "nupo", size).redrawMs);
    // The quiet time is part of what is allowed, not only the redraw. With a quiet time of 100 ms
    // and a redraw of 20 ms, a resync complete after 108 ms gives 108 / 120 = 0.9.
    return resync < 0 || redraw < 0 ? -1 : resync / (options.quietMs + redraw);
}

double slowResyncAgainstRedraw(const Results& results, const Options& options, std::size_t size,
                               Position position) {
    const CaseFigures& figures = figuresOf(results, "nupo", size);
    const double resync = median(keysOf(results, "nupo", size, position).slowResyncMs);
    // The redraw was timed without the link, so its bytes are turned into milliseconds at the
    // link's rate and the longer of the two counts: 11000 bytes at 10000 bytes a second are 1100
    // ms, whatever the local time was.
    const double redraw =
        std::max(median(figures.redrawMs),
                 median(figures.redrawBytes) * 1000 / static_cast<double>(options.linkRate));
    return resync < 0 || redraw < 0 ? -1 : resync / (options.longQuietMs + redraw);
}

// On a terminal with synchronized output: the most reads of any resync, locally or over the
// link, after which the window showed other rows; a count, whose bound is 0.
double otherWindowsInSync(const Results& results, const Options&, std::size_t size,
                          Position position) {
    const KeyFigures& held = keysOf(results, NUPO_SYNCHRONIZED, size, position);
    // Missing only when neither kind of resync was replayed. If one was, its count decides:
    // `largest` gives -1 for the other, and the 0.0 in the maximum below drops it.
    if (held.resyncOtherWindows.empty() && held.slowResyncOtherWindows.empty()) {
        return -1;
    }
    return std::max({0.0, largest(held.resyncOtherWindows), largest(held.slowResyncOtherWindows)});
}

// On a terminal that shows every piece, over the link: the longer pause ÷ the time from the last
// key to the first read that showed other rows (0 when none did); above 1, one came before it.
double otherWindowsBeforeTheLongPause(const Results& results, const Options& options,
                                      std::size_t size, Position position) {
    const KeyFigures& plain = keysOf(results, "nupo", size, position);
    if (plain.slowResyncFirstOtherMs.empty()) {
        return -1;
    }
    // Keeps the worst round, that is the earliest read. With a longer pause of 500 ms, a first
    // read at 400 ms gives 1.25 and fails the bound of 1, while one at 625 ms gives 0.8.
    double ratio = 0;
    for (const double first : plain.slowResyncFirstOtherMs) {
        // A negative time marks a round in which no read showed other rows; it adds nothing, and
        // if all rounds are like that the result is 0, which meets the goal. The 0.001 below keeps
        // a time of zero from dividing by zero.
        if (first >= 0) {
            ratio = std::max(ratio, options.longQuietMs / std::max(first, 0.001));
        }
    }
    return ratio;
}

// One line of the goals' list: a function that gives a number for a size and position, and the
// bound it is held to. A new goal needs only a function that fits RatioOf and an entry in
// printGoals.
struct Goal {
    // Printed as it stands as the first cell of the row, so it must not contain a bar.
    const char* name;
    RatioOf ratio;
    // The bound is inclusive. It is printed without decimals, so a bound that is not whole would
    // be shown rounded while the verdict used the exact value.
    double most;
    // The sizes that the goal holds for: all, or only up to this size.
    std::size_t largest;
};

void printGoals(const Results& results, const Options& options) {
    // `~std::size_t{0}` is the largest size there is, so a goal with it holds for every document.
    const Goal goals[] = {
        {"bytes a key beyond nano's, in windows of 80 × 25 cells and a move a row", bytesBeyondNano,
         1, ~std::size_t{0}},
        {"time a key ÷ nano's (from 1 MiB: ÷ nano's and the insert of one cell)", timeAgainstGoal,
         1, ~std::size_t{0}},
        {"over the link, time a key ÷ nano's", linkAgainstNano, 2, 1 << 20},
        {"over the link, the last key of the burst ÷ a lone key", burstAgainstLoneKey,
         NO_QUEUE_RATIO, ~std::size_t{0}},
        {"resync ÷ (quiet time + a whole redraw)", resyncAgainstRedraw, 1, ~std::size_t{0}},
        {"over the link, resync ÷ (the longer pause + a whole redraw at the link's rate)",
         slowResyncAgainstRedraw, 1, ~std::size_t{0}},
        {"with synchronized output, reads during a resync that showed other rows (locally and "
         "over the link)",
         otherWindowsInSync, 0, ~std::size_t{0}},
        {"without it, over the link: the longer pause ÷ the time from the last key to the first "
         "read that showed other rows",
         otherWindowsBeforeTheLongPause, 1, ~std::size_t{0}},
    };
    std::printf(
        "\nGoals, each a ratio of this run (met when at most the bound; quiet time %.0f ms):"
        "\n\n| Goal | bound | Document |",
        options.quietMs);
    for (const Position position : options.positions) {
        std::printf(" %s |", positionName(position));
    }
    std::printf(" met |\n|---|---|---|");
    // Runs once more than there are positions, because the "met" column needs its separator too;
    // the first three columns have theirs in the string before.
    for (std::size_t at = 0; at <= options.positions.size(); ++at) {
        std::printf("---|");
    }
    std::printf("\n");
    for (const Goal& goal : goals) {
        for (std::size_t size : options.sizes) {
            // A goal has no row at all for sizes beyond its range, so that a missing row is not
            // taken for a failed one.
            if (size > goal.largest) {
                continue;
            }
            bool met = true;
            std::printf("| %s | %.0f | %s |", goal.name, goal.most, sizeLabel(size).c_str());
            for (const Position position : options.positions) {
                const double ratio = goal.ratio(results, options, size, position);
                // One position is enough to fail the row, and a missing ratio fails it like one
                // above the bound. The test uses the unrounded ratio: 1.0004 shows as "1.000×" and
                // is still not met. The loop goes on after a failure because the other cells must
                // be printed.
                met = met && ratio >= 0 && ratio <= goal.most;
                std::printf(" %s |", formatGoalRatio(ratio).c_str());
            }
            std::printf(" %s |\n", met ? "yes" : "no");
        }
    }
}

void printPaste(const Results& results, const Options& options) {
    std::printf(
        "\nPaste, %zu keys sent at once at the end of the text; the time until the program has "
        "answered (median):\n\n",
        options.paste);
    std::printf(
        "| Document | Floor | nupo | nupo ÷ floor | nano | nupo ÷ nano |\n"
        "|---|---|---|---|---|---|\n");
    for (std::size_t size : options.sizes) {
        // Sizes above pasteLargest are left out, so that they do not fill the table with rows of
        // dashes.
        if (size > options.pasteLargest) {
            continue;
        }
        double floor = median(figuresOf(results, "floor", size).pasteMs);
        double nupo = median(figuresOf(results, "nupo", size).pasteMs);
        double nano = median(figuresOf(results, "nano", size).pasteMs);
        std::printf(
            "| %s | %s | %s | %s | %s | %s |\n", sizeLabel(size).c_str(),
            formatPaste(figuresOf(results, "floor", size)).c_str(),
            formatPaste(figuresOf(results, "nupo", size)).c_str(), formatRatio(nupo, floor).c_str(),
            formatPaste(figuresOf(results, "nano", size)).c_str(), formatRatio(nupo, nano).c_str());
    }
}

// Takes its sizes as a list and not from the options, because it also covers the documents that
// are only opened. "Floor" is a program run in the terminal like the others, while "read" was
// timed inside the harness; the gap between them is what starting a program and drawing a frame
// cost.
void printOpen(const Results& results, const std::vector<std::size_t>& sizes) {
    std::printf(
        "\nOpen: from the start of the program until it has answered with its first screen "
        "(median over every position); the floor reads the file into a new array and writes one "
        "frame; \"read\" is one read of the file into a new array, in the harness:\n\n");
    std::printf(
        "| Document | Floor | read | nupo | nupo ÷ floor | nano | nupo ÷ nano |\n"
        "|---|---|---|---|---|---|---|\n");
    for (std::size_t size : sizes) {
        double floor = median(figuresOf(results, "floor", size).openMs);
        double reading = median(figuresOf(results, "floor", size).readMs);
        double nupo = median(figuresOf(results, "nupo", size).openMs);
        double nano = median(figuresOf(results, "nano", size).openMs);
        std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", sizeLabel(size).c_str(),
                    formatTime(floor).c_str(), formatTime(reading).c_str(),
                    formatTime(nupo).c_str(), formatRatio(nupo, floor).c_str(),
                    formatTime(nano).c_str(), formatRatio(nupo, nano).c_str());
    }
}

// Has no column for nano; nupo is set only against the floor, whose time includes the flush to the
// disk and so varies with the disk and its file system.
void printSave(const Results& results, const std::vector<std::size_t>& sizes) {
    std::printf(
        "\nSave: the answer \"1\" in the file menu, until the menu stands again (median); "
        "the floor writes the document's bytes to a new file, flushes them to the disk and "
        "renames the file:\n\n");
    std::printf("| Document | Floor | nupo | nupo ÷ floor |\n|---|---|---|---|\n");
    for (std::size_t size : sizes) {
        double floor = median(figuresOf(results, "floor", size).saveMs);
        double nupo = median(figuresOf(results, "nupo", size).saveMs);
        std::printf("| %s | %s | %s | %s |\n", sizeLabel(size).c_str(), formatTime(floor).c_str(),
                    formatTime(nupo).c_str(), formatRatio(nupo, floor).c_str());
    }
}

void printMemory(const Results& results, const Options& options) {
    std::printf(
        "\nMemory: peak resident size after typing (VmHWM, median), and what is left of it "
        "after 2.5 times the document:\n\n");
    std::printf(
        "| Document | nupo | nupo − 2.5 × document | nano | nano − 2.5 × document |\n"
        "|---|---|---|---|---|\n");
    for (std::size_t size : options.sizes) {
        double nupo = median(figuresOf(results, "nupo", size).peakBytes);
        double nano = median(figuresOf(results, "nano", size).peakBytes);
        // For a document of 10 MiB the allowance is 25 MiB, so a peak of 30 MiB leaves "+5.0 MiB"
        // and one of 24 MiB "-1.0 MiB".
        double allowed = 2.5 * static_cast<double>(size);
        std::printf("| %s | %s | %s | %s | %s |\n", sizeLabel(size).c_str(),
                    formatMebibytes(nupo).c_str(),
                    nupo < 0 ? "—" : formatMebibytesDifference(nupo - allowed).c_str(),
                    formatMebibytes(nano).c_str(),
                    nano < 0 ? "—" : formatMebibytesDifference(nano - allowed).c_str());
    }
    // These rows continue the table above and share its heading, so nothing may be printed between
    // the two loops. Nano's two columns hold fixed dashes, since only the editor is run on
    // documents without a line break.
    for (std::size_t size : options.noBreakSizes) {
        for (const char* program : {NO_BREAK_LETTERS, NO_BREAK_BOXES}) {
            double peak = median(figuresOf(results, program, size).peakBytes);
            double allowed = 2.5 * static_cast<double>(size);
            // The row is labelled with what follows the comma and space in the program's name, so
            // NO_BREAK_LETTERS and NO_BREAK_BOXES must both contain ", "; without a comma strchr
            // returns null.
            std::printf("| %s, %s (opened, one key) | %s | %s | — | — |\n", sizeLabel(size).c_str(),
                        std::strchr(program, ',') + 2, formatMebibytes(peak).c_str(),
                        peak < 0 ? "—" : formatMebibytesDifference(peak - allowed).c_str());
        }
    }
}

// The goal of a key while a copy is written: at most this many times a key while none is.
constexpr double COPY_KEY_RATIO = 1.2;

void printCopyKeys(const CopyResults& copies, const Options& options) {
    if (copies.keys.empty()) {
        return;
    }
    std::printf(
        "\nKeys while the recovery copy is written (nupo; the documents in %s, %s): each cycle "
        "types keys one at a time while no copy is written and none is due (the last key less "
        "than the pause ago), pauses until the program is seen writing the copy (it holds its "
        "temporary beside the document open), then types keys one at a time until it is "
        "written; a key counts as one during the copy when the copy was being written before it "
        "was sent and still once it was answered (median, 10th–90th percentile; the first key of "
        "each copy, which finds the text shared with it, on its own; the longest; %d cycles a "
        "round; left out: keys during which a copy began or ended, and pauses that brought no "
        "copy):\n\n",
        copies.directory.c_str(), copies.fileSystem.c_str(), options.copyCycles);
    std::printf(
        "| Document | Keys | without a copy | keys | while a copy is written | keys | ÷ without | "
        "≤ %.1f× | the first of a copy | longest | a copy written in | copies | left out |\n"
        "|---|---|---|---|---|---|---|---|---|---|---|---|---|\n",
        COPY_KEY_RATIO);
    for (const auto& [size, byPosition] : copies.keys) {
        for (const auto& [position, keys] : byPosition) {
            const double without = median(keys.withoutMs);
            const double during = median(keys.duringMs);
            // Written as a product so that nothing is divided before `without` is known to be
            // above zero. With 0.50 ms a key and no copy, keys during a copy may take up to 0.60
            // ms; a missing median on either side gives "no".
            const bool met = without > 0 && during >= 0 && during <= COPY_KEY_RATIO * without;
            // The number of samples stands beside each median, because few keys may fit into a
            // short copy and a median of few says little. The last column adds up two kinds of
            // loss: keys left out and pauses that brought no copy.
            std::printf("| %s | %s | %s | %zu | %s | %zu | %s | %s | %s | %s | %s | %zu | %d |\n",
                        sizeLabel(size).c_str(), positionName(position),
                        formatSpread(keys.withoutMs).c_str(), keys.withoutMs.size(),
                        formatSpread(keys.duringMs).c_str(), keys.duringMs.size(),
                        formatGoalRatio(without > 0 && during >= 0 ? during / without : -1).c_str(),
                        met ? "yes" : "no", formatSpread(keys.firstDuringMs).c_str(),
                        formatTime(largest(keys.duringMs)).c_str(),
                        formatTime(median(keys.copyMs)).c_str(), keys.copyMs.size(),
                        keys.leftOut + keys.pausesWithoutCopy);
        }
    }
}

// Turns seconds into the milliseconds that formatTime takes, so 12 shows as "12.00 s" and 0.5 as
// "500.0 ms".
std::string formatSeconds(double seconds) {
    return seconds < 0 ? "—" : formatTime(seconds * 1000);
}

// Bytes in MiB, or from a GiB on in GiB.
std::string formatVolume(double bytes) {
    // Negative values take this branch too and come out as a dash through formatMebibytes.
    if (bytes < (1 << 30)) {
        return formatMebibytes(bytes);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.2f GiB", bytes / (1 << 30));
    return text;
}

void printDiskRow(std::size_t size, const char* typing, const DiskFigures& disk) {
    // Each quotient has its own guard, so a run without a later copy still prints a row, with
    // dashes. For example, 600 MiB in 10 copies over 120 s is 60 MiB a copy, a copy every 12 s,
    // and 600 × 3600 / 120 = 18000 MiB an hour, shown as "17.58 GiB".
    const double perCopy = disk.copies > 0 ? disk.bytes / disk.copies : -1;
    const double interval = disk.copies > 0 ? disk.seconds / disk.copies : -1;
    const double hour = disk.seconds > 0 ? disk.bytes * 3600 / disk.seconds : -1;
    std::printf("| %s | %s | %d | %s | %s | %d | %s | %s | %s | %s |\n", sizeLabel(size).c_str(),
                typing, disk.keys, formatSeconds(disk.firstCopySeconds).c_str(),
                formatMebibytes(disk.firstCopyBytes).c_str(), disk.copies,
                formatSeconds(disk.seconds).c_str(), formatMebibytes(perCopy).c_str(),
                formatSeconds(interval).c_str(), formatVolume(hour).c_str());
}

void printDiskWrites(const CopyResults& copies, const Options& options) {
    // One kind of typing is enough for the table; it is left out only if neither was measured. The
    // rows of steady typing come first, then those with pauses.
    if (copies.steady.empty() && copies.pausing.empty()) {
        return;
    }
    std::printf(
        "\nBytes that the recovery copies write to the disk (nupo, at the end of the text; the "
        "documents in %s, %s): the program's write_bytes in /proc/PID/io, measured over the "
        "span from the end of the first copy to the end of the last (the first copy is left "
        "out, since it comes after a time of its own), and an hour of the same typing as that "
        "figure × 3600 s ÷ the span. Steady typing: a key every %.0f ms, whether or not the one "
        "before is answered; a key and a pause: each key answered, then the next as soon as the "
        "copy that the pause after it brought has begun, the most copies that the rule "
        "allows:\n\n",
        copies.directory.c_str(), copies.fileSystem.c_str(), 1000 / options.typingRate);
    std::printf(
        "| Document | Typing | keys | first copy after | first copy | copies | in | a copy | a "
        "copy every | an hour |\n|---|---|---|---|---|---|---|---|---|---|\n");
    // Made once before the loop, since the rate is the same for each size. The heading gives the
    // same rate as an interval: 8 keys a second is a key every 125 ms.
    char steady[64];
    std::snprintf(steady, sizeof steady, "steady, %.3g keys/s", options.typingRate);
    for (const auto& [size, disk] : copies.steady) {
        printDiskRow(size, steady, disk);
    }
    for (const auto& [size, disk] : copies.pausing) {
        printDiskRow(size, "a key, a pause", disk);
    }
}

}  // namespace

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

// Sets the order of the report. The results are only read, so a table can be moved or left out
// without changing the others; the two tables of recovery copies print nothing when there are no
// figures for them.
void printTables(const Results& results, const CopyResults& copies, const Options& options,
                 double seconds) {
    printMachine(options, seconds);
    printTyping(results, options);
    printResync(results, options);
    printSlowLink(results, options);
    printKeysInARow(results, options);
    printSeenWhileResyncing(results, options);
    printGoals(results, options);
    printPaste(results, options);
    // Opening and saving are listed for the typed-in sizes first and then for those that are only
    // opened. The lists are joined without removing duplicates, so a size that stands in both gets
    // two rows.
    std::vector<std::size_t> allSizes = options.sizes;
    allSizes.insert(allSizes.end(), options.openSizes.begin(), options.openSizes.end());
    printOpen(results, allSizes);
    printSave(results, allSizes);
    printMemory(results, options);
    printCopyKeys(copies, options);
    printDiskWrites(copies, options);
}
