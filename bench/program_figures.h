// What the runs measured, and the statistics that the tables quote.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

// What one program did on one document in one round; a negative time is a wait that failed.
struct SessionFigures {
    double openMs = -1;
    std::vector<double> keyMs;
    std::vector<double> keyBytes;
    // The same typing with the terminal drained at the slow link's rate.
    std::vector<double> slowKeyMs;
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
    std::vector<double> slowKeyMs;
    std::vector<double> pasteMs;
    // Once a paste has outlasted its wait, later rounds do not paste again.
    bool pasteTimedOut = false;
    std::vector<double> peakBytes;
    std::vector<double> saveMs;
    std::vector<double> readMs;
};

// By program, then by document size.
using Results = std::map<std::string, std::map<std::size_t, CaseFigures>>;
// The editor's figures on the documents with no line break, as programs of their own.
constexpr char NO_BREAK_LETTERS[] = "nupo, one line of letters";
constexpr char NO_BREAK_BOXES[] = "nupo, one line of box drawing";

void addSession(CaseFigures& figures, const SessionFigures& session);
// The figures of `program` on the document of `size`; empty ones when it did not run.
const CaseFigures& figuresOf(const Results& results, const std::string& program, std::size_t size);

// The value below which `fraction` of `values` lie; negative when there are none.
double quantile(std::vector<double> values, double fraction);
double median(const std::vector<double>& values);
