// What the runs measured, and the statistics that the tables quote.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "bench/program_options.h"

// The keys of one position in one session, or of every round of one program on one document.
struct KeyFigures {
    // Typed one at a time, each once the one before is answered: the time until the answer, and
    // the bytes that the terminal got for it.
    std::vector<double> keyMs;
    std::vector<double> keyBytes;
    // The same for the Backspaces that removed a line break.
    std::vector<double> joinMs;
    std::vector<double> joinBytes;
    // After the last of those keys: the bytes that came after its answer, and the time from the
    // key until the window and the scrollback were exactly as after a whole redraw.
    std::vector<double> resyncMs;
    std::vector<double> resyncBytes;
    // What the user saw while that resync came in: the reads after which the window showed other
    // rows than the screen's, for how long in all, and the first such read's time after the key
    // (-1: none).
    std::vector<double> resyncOtherWindows;
    std::vector<double> resyncOtherMs;
    std::vector<double> resyncFirstOtherMs;
    // The same over the slow link.
    std::vector<double> slowKeyMs;
    std::vector<double> slowKeyBytes;
    std::vector<double> slowResyncMs;
    std::vector<double> slowResyncBytes;
    std::vector<double> slowResyncOtherWindows;
    std::vector<double> slowResyncOtherMs;
    std::vector<double> slowResyncFirstOtherMs;
    // The burst over the slow link: the time from its last key until that key was answered.
    std::vector<double> burstLastMs;
    // Bursts whose last key was not answered within the wait.
    int burstsTimedOut = 0;
};

// What one program did on one document in one session; a negative time is a wait that failed.
struct SessionFigures {
    double openMs = -1;
    // From the last clearing of the first screen to its last byte: one whole redraw.
    double redrawMs = -1;
    double redrawBytes = -1;
    KeyFigures keys;
    double pasteMs = -1;
    bool pasteTimedOut = false;
    double peakBytes = -1;
    double saveMs = -1;
};

// Every round of one program on one document.
struct CaseFigures {
    std::vector<double> openMs;
    std::vector<double> redrawMs;
    std::vector<double> redrawBytes;
    std::map<Position, KeyFigures> keys;
    std::vector<double> pasteMs;
    // Once a paste has outlasted its wait, later rounds do not paste again.
    bool pasteTimedOut = false;
    std::vector<double> peakBytes;
    std::vector<double> saveMs;
    // Measured in the benchmark itself ("floor"): one read of the document file, the buffer's
    // insert of one cell into the document's text.
    std::vector<double> readMs;
    std::vector<double> insertMs;
};

// By program, then by document size.
using Results = std::map<std::string, std::map<std::size_t, CaseFigures>>;
// The editor's figures on the documents with no line break, as programs of their own.
constexpr char NO_BREAK_LETTERS[] = "nupo, one line of letters";
constexpr char NO_BREAK_BOXES[] = "nupo, one line of box drawing";

// The editor on a terminal that answers that it shows updates whole (synchronized output) and
// shows them so, as a program of its own.
constexpr char NUPO_SYNCHRONIZED[] = "nupo-sync";
inline bool isEditor(const std::string& program) {
    return program == "nupo" || program == NUPO_SYNCHRONIZED;
}

// The figures of the keys typed in a row (Options::rowSizes) as those of a program of their own.
inline std::string inARow(const std::string& program) {
    return program + ", keys in a row";
}

void addSession(CaseFigures& figures, Position position, const SessionFigures& session);
// The figures of `program` on the document of `size`; empty ones when it did not run.
const CaseFigures& figuresOf(const Results& results, const std::string& program, std::size_t size);
const KeyFigures& keysOf(const Results& results, const std::string& program, std::size_t size,
                         Position position);

// The value below which `fraction` of `values` lie; negative when there are none.
double quantile(std::vector<double> values, double fraction);
double median(const std::vector<double>& values);
