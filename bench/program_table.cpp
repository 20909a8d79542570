#include "bench/program_table.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "bench/program_session.h"

namespace {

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

std::string formatCount(double count) {
    if (count < 0) {
        return "—";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", count);
    return text;
}

// A difference of sizes, which can be below zero.
std::string formatMebibytesDifference(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f MiB", bytes / (1 << 20));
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

void printTyping(const Results& results, const Options& options) {
    std::printf(
        "Typing, %zu keys, each sent once the screen of the one before has arrived whole "
        "(time per key: median, 10th–90th percentile):\n\n",
        options.keys);
    std::printf(
        "| Document | Floor | nupo | nupo ÷ floor | nano | nupo ÷ nano | bytes per key: floor | "
        "nupo | nano | nupo ÷ nano |\n|---|---|---|---|---|---|---|---|---|---|\n");
    for (std::size_t size : options.sizes) {
        const CaseFigures& floor = figuresOf(results, "floor", size);
        const CaseFigures& nupo = figuresOf(results, "nupo", size);
        const CaseFigures& nano = figuresOf(results, "nano", size);
        std::printf(
            "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", sizeLabel(size).c_str(),
            formatSpread(floor.keyMs).c_str(), formatSpread(nupo.keyMs).c_str(),
            formatRatio(median(nupo.keyMs), median(floor.keyMs)).c_str(),
            formatSpread(nano.keyMs).c_str(),
            formatRatio(median(nupo.keyMs), median(nano.keyMs)).c_str(),
            formatCount(median(floor.keyBytes)).c_str(), formatCount(median(nupo.keyBytes)).c_str(),
            formatCount(median(nano.keyBytes)).c_str(),
            formatRatio(median(nupo.keyBytes), median(nano.keyBytes)).c_str());
    }
}

void printSlowLink(const Results& results, const Options& options) {
    std::printf(
        "\nTyping over a slow link: %zu keys more, with the terminal drained at %zu bytes per "
        "second (time per key: median, 10th–90th percentile):\n\n",
        options.slowKeys, options.linkRate);
    std::printf("| Document | nupo | nano | nupo ÷ nano |\n|---|---|---|---|\n");
    for (std::size_t size : options.sizes) {
        const CaseFigures& nupo = figuresOf(results, "nupo", size);
        const CaseFigures& nano = figuresOf(results, "nano", size);
        std::printf("| %s | %s | %s | %s |\n", sizeLabel(size).c_str(),
                    formatSpread(nupo.slowKeyMs).c_str(), formatSpread(nano.slowKeyMs).c_str(),
                    formatRatio(median(nupo.slowKeyMs), median(nano.slowKeyMs)).c_str());
    }
}

void printPaste(const Results& results, const Options& options) {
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
}

void printOpen(const Results& results, const std::vector<std::size_t>& sizes) {
    std::printf(
        "\nOpen: from the start of the program to its first whole screen (median); the "
        "floor reads the file into a new array and writes one frame; \"read\" is one read of the "
        "file into a new array, in the harness:\n\n");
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
        double allowed = 2.5 * static_cast<double>(size);
        std::printf("| %s | %s | %s | %s | %s |\n", sizeLabel(size).c_str(),
                    formatMebibytes(nupo).c_str(),
                    nupo < 0 ? "—" : formatMebibytesDifference(nupo - allowed).c_str(),
                    formatMebibytes(nano).c_str(),
                    nano < 0 ? "—" : formatMebibytesDifference(nano - allowed).c_str());
    }
    for (std::size_t size : options.noBreakSizes) {
        for (const char* program : {NO_BREAK_LETTERS, NO_BREAK_BOXES}) {
            double peak = median(figuresOf(results, program, size).peakBytes);
            double allowed = 2.5 * static_cast<double>(size);
            std::printf("| %s, %s (opened, one key) | %s | %s | — | — |\n", sizeLabel(size).c_str(),
                        std::strchr(program, ',') + 2, formatMebibytes(peak).c_str(),
                        peak < 0 ? "—" : formatMebibytesDifference(peak - allowed).c_str());
        }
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

void printTables(const Results& results, const Options& options) {
    printMachine(options);
    printTyping(results, options);
    printSlowLink(results, options);
    printPaste(results, options);
    std::vector<std::size_t> allSizes = options.sizes;
    allSizes.insert(allSizes.end(), options.openSizes.begin(), options.openSizes.end());
    printOpen(results, allSizes);
    printSave(results, allSizes);
    printMemory(results, options);
}
