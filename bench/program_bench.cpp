// The program benchmark: the real editor, the floor and GNU nano, each started in a
// pseudo-terminal on the same documents, timed per key, per paste and per start.
//
//   program_bench [--nupo PATH] [--nano PATH] [--rounds N] [--sizes 100K,1M,10M,64M]
//                 [--positions end,middle,start,backspace] ... (see optionsUsage)
//
// On each document of --sizes, for each of --positions, the editor and nano are opened with the
// cursor there and typed into: keys one at a time, each once the one before is answered; then the
// same with the terminal drained at --link-rate, as over a slow link; then a burst of keys over
// that link, one every --burst-gap-ms. After each phase the editor's terminal is waited for until
// its window and scrollback are those of a whole redraw. At the end of the text they are also
// pasted into, and the editor saves from its file menu. The floor is only opened and pasted
// into; the buffer's insert of one cell is timed in this process. On each of --open-sizes a
// program is only opened and saved; on each of --no-break-sizes, a text of one line, the editor
// alone is opened and typed into once, for its memory. Every round runs each program once per
// document and position, in an order that turns from round to round; the tables quote medians
// over all rounds. Then, in a directory on a disk (--copy-directory), the editor alone: keys while
// it writes the copy of a document of --copy-sizes to its recovery file, beside keys while it
// does not, at each of --copy-positions; and what those copies write to the disk in steady
// typing and in the worst case of their rule, on each of --disk-sizes. Progress goes to standard
// error, the tables (Markdown) to standard output.
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench/program_copy.h"
#include "bench/program_figures.h"
#include "bench/program_floor.h"
#include "bench/program_insert.h"
#include "bench/program_options.h"
#include "bench/program_session.h"
#include "bench/program_table.h"
#include "harness/scratch_directory.h"

namespace {

// The floor of the save and the read, and the buffer's insert, once a round.
void timeFloors(const Document& document, CaseFigures& floor) {
    sync();
    // The first write of a round finds the page cache cold and can take several times as long
    // as the next; the floor is the least, so the better of two.
    const double save = timeSaveFloor(document, document.text);
    floor.saveMs.push_back(std::min(save, timeSaveFloor(document, document.text)));
    floor.readMs.push_back(timeReadFloor(document));
    floor.insertMs.push_back(timeInsert(document.cells));
}

void reportSession(const Document& document, int round, const std::string& program,
                   Position position, const SessionFigures& session) {
    std::fprintf(stderr,
                 "%s %-9s round %d %-5s: open %s, key %s (%.0f B), resync %s (%.0f B), "
                 "link %s, burst %s\n",
                 document.label.c_str(), positionName(position), round + 1, program.c_str(),
                 formatTime(session.openMs).c_str(), formatTime(median(session.keys.keyMs)).c_str(),
                 median(session.keys.keyBytes), formatTime(median(session.keys.resyncMs)).c_str(),
                 median(session.keys.resyncBytes),
                 formatTime(median(session.keys.slowKeyMs)).c_str(),
                 formatTime(median(session.keys.burstLastMs)).c_str());
}

// The keys in a row, in the middle and at the start of `document`, for each program but the floor.
void runKeysInARow(const Document& document, const std::vector<std::string>& programs,
                   const Options& options, int round, Results& results) {
    Options inRow = options;
    inRow.keys = options.rowKeys;
    inRow.slowKeys = 0;
    inRow.burstKeys = 0;
    inRow.paste = 0;
    for (const Position position : {Position::Middle, Position::Start}) {
        const Keys keys = makeSessionKeys(inRow, position);
        for (const std::string& program : programs) {
            if (program == "floor") {
                continue;
            }
            const SessionFigures session = runSession(program, inRow, document, position, keys);
            addSession(results[inARow(program)][document.cells], position, session);
            reportSession(document, round, inARow(program), position, session);
        }
    }
}

// Every round of every program at every position on `document`, then its files are removed.
void runDocument(const Document& document, const std::vector<std::string>& programs,
                 const Options& options, bool typing, Results& results) {
    const std::vector<Position> positions =
        typing ? options.positions : std::vector<Position>{Position::End};
    for (int round = 0; round < options.rounds; ++round) {
        timeFloors(document, results["floor"][document.cells]);
        for (const Position position : positions) {
            Keys keys = typing ? makeSessionKeys(options, position) : Keys{};
            for (std::size_t turn = 0; turn < programs.size(); ++turn) {
                const std::string& program =
                    programs[(turn + static_cast<std::size_t>(round)) % programs.size()];
                if (program == "floor" && position != Position::End) {
                    continue;
                }
                CaseFigures& figures = results[program][document.cells];
                Keys sessionKeys = keys;
                if (figures.pasteTimedOut) {
                    sessionKeys.paste.clear();
                }
                const SessionFigures session =
                    runSession(program, options, document, position, sessionKeys);
                addSession(figures, position, session);
                reportSession(document, round, program, position, session);
            }
        }
        if (typing && std::find(options.rowSizes.begin(), options.rowSizes.end(), document.cells) !=
                          options.rowSizes.end()) {
            runKeysInARow(document, programs, options, round, results);
        }
    }
    unlink(document.editorFile.c_str());
    unlink(document.plainFile.c_str());
}

bool programAvailable(const std::string& program, const Options& options) {
    if (isEditor(program)) {
        return access(options.nupo.c_str(), X_OK) == 0;
    }
    if (program == "nano") {
        return access(options.nano.c_str(), X_OK) == 0;
    }
    return program == "floor";
}

void runNoBreakDocuments(const Options& options, const std::string& directory, Results& results) {
    for (std::size_t size : options.noBreakSizes) {
        for (const bool boxDrawing : {false, true}) {
            const Document document = makeNoBreakDocument(directory, size, boxDrawing);
            for (int round = 0; round < options.rounds; ++round) {
                const SessionFigures figures = runNoBreakSession(options, document);
                addSession(results[boxDrawing ? NO_BREAK_BOXES : NO_BREAK_LETTERS][size],
                           Position::End, figures);
                std::fprintf(stderr, "%s round %d: open %s, peak %.0f MiB\n",
                             document.label.c_str(), round + 1, formatTime(figures.openMs).c_str(),
                             figures.peakBytes / (1 << 20));
            }
            unlink(document.editorFile.c_str());
        }
    }
}

// A new directory for the documents of the copies, in the one that the options name, so that
// their writes and flushes go to a disk; removed with what is in it when it goes.
class CopyDirectory {
  public:
    explicit CopyDirectory(const Options& options) {
        const char* fromEnvironment = std::getenv("NUPO_BENCH_DIR");
        std::string parent = !options.copyDirectory.empty() ? options.copyDirectory
                             : fromEnvironment != nullptr   ? fromEnvironment
                                                            : ".";
        std::string pattern =
            (std::filesystem::absolute(parent).lexically_normal() / "nupo-copies-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path = pattern;
        } else {
            std::perror(("no directory for the copies in " + parent).c_str());
        }
    }
    ~CopyDirectory() {
        std::error_code error;
        if (!path.empty()) {
            std::filesystem::remove_all(path, error);
        }
    }
    CopyDirectory(const CopyDirectory&) = delete;
    CopyDirectory& operator=(const CopyDirectory&) = delete;

    std::string path;
};

void runCopies(const Options& options, CopyResults& copies) {
    if (options.copySizes.empty() && options.diskSizes.empty()) {
        return;
    }
    const CopyDirectory directory(options);
    if (directory.path.empty()) {
        return;
    }
    copies.directory = directory.path;
    copies.fileSystem = fileSystemOf(directory.path);
    for (int round = 0; round < options.rounds; ++round) {
        runCopyKeys(options, directory.path, round, copies);
    }
    runDiskWrites(options, directory.path, copies);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--floor-child") == 0) {
        return runFloor(argv[2]);
    }
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s %s\n", argv[0], optionsUsage());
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
    // The reader looks at the program every 20 µs while the terminal is silent; the kernel's
    // default slack of 50 µs on each timer would make that 70.
    prctl(PR_SET_TIMERSLACK, 1000UL);
    const auto start = std::chrono::steady_clock::now();
    const ScratchDirectory scratch;
    const std::string directory = scratch.path().string();
    Results results;
    for (std::size_t size : options.sizes) {
        runDocument(makeDocument(directory, size), programs, options, true, results);
    }
    for (std::size_t size : options.openSizes) {
        runDocument(makeDocument(directory, size), programs, options, false, results);
    }
    CopyResults copies;
    if (programAvailable("nupo", options)) {
        runNoBreakDocuments(options, directory, results);
        runCopies(options, copies);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printTables(results, copies, options, seconds);
    return 0;
}
