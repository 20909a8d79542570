// The program benchmark: the real editor, the floor and GNU nano, each started in a
// pseudo-terminal on the same documents, timed per key, per paste and per start.
//
//   program_bench [--nupo PATH] [--nano PATH] [--rounds N] [--sizes 1K,100K,1M,10M]
//                 [--open-sizes 64M] [--keys N] [--paste N] [--programs floor,nupo,nano]
//                 [--slow-keys N] [--link-rate BYTES_PER_SECOND] [--no-break-sizes 512M]
//
// On each document of --sizes a program is opened, typed into, pasted into, and (the editor only)
// saved from its file menu, and typed into again (all but the floor) with the terminal drained at
// --link-rate, as over a slow link; on each of --open-sizes it is only opened and saved; on each
// of --no-break-sizes, a text of one line, the editor alone is opened and typed into once, for
// its memory. Every round runs
// each program once per document, in an order that turns from round to round; the table quotes
// medians over all rounds. Progress goes to standard error, the table (Markdown)
// to standard output.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/program_figures.h"
#include "bench/program_floor.h"
#include "bench/program_options.h"
#include "bench/program_session.h"
#include "bench/program_table.h"
#include "bench/program_texts.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/whole_file.h"

namespace {

// Every round of every program on `document`, then the document's files are removed.
void runDocument(const Document& document, const std::vector<std::string>& programs,
                 const Options& options, const std::string& typing, const std::string& paste,
                 Results& results) {
    std::string bytes = readFile(document.editorFile);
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
            writeFile(document.editorFile, bytes);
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
                     "[--open-sizes 64M] [--keys N] [--paste N] [--programs floor,nupo,nano] "
                     "[--slow-keys N] [--link-rate BYTES_PER_SECOND] [--no-break-sizes 512M]\n",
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
    const ScratchDirectory scratch;
    const std::string directory = scratch.path().string();
    std::string typing = makeKeys(options.keys - 1, 7) + "\r";
    std::string paste = makeKeys(options.paste - 1, 11) + "\r";

    Results results;
    for (std::size_t size : options.sizes) {
        runDocument(makeDocument(directory, size), programs, options, typing, paste, results);
    }
    for (std::size_t size : options.openSizes) {
        runDocument(makeDocument(directory, size), programs, options, "", "", results);
    }
    if (programAvailable("nupo", options)) {
        for (std::size_t size : options.noBreakSizes) {
            for (const bool boxDrawing : {false, true}) {
                const Document document = makeNoBreakDocument(directory, size, boxDrawing);
                for (int round = 0; round < options.rounds; ++round) {
                    const SessionFigures figures = runNoBreakSession(options, document);
                    addSession(results[boxDrawing ? NO_BREAK_BOXES : NO_BREAK_LETTERS][size],
                               figures);
                    std::fprintf(stderr, "%s round %d: open %s, peak %.0f MiB\n",
                                 document.label.c_str(), round + 1,
                                 formatTime(figures.openMs).c_str(), figures.peakBytes / (1 << 20));
                }
                unlink(document.editorFile.c_str());
            }
        }
    }
    printTables(results, options);
    return 0;
}
