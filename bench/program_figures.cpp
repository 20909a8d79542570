#include "bench/program_figures.h"

#include <algorithm>

namespace {

void append(std::vector<double>& to, const std::vector<double>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

void addSession(CaseFigures& figures, const SessionFigures& session) {
    if (session.openMs >= 0) {
        figures.openMs.push_back(session.openMs);
    }
    append(figures.keyMs, session.keyMs);
    append(figures.keyBytes, session.keyBytes);
    append(figures.slowKeyMs, session.slowKeyMs);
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

const CaseFigures& figuresOf(const Results& results, const std::string& program, std::size_t size) {
    static const CaseFigures none;
    auto byProgram = results.find(program);
    if (byProgram == results.end()) {
        return none;
    }
    auto bySize = byProgram->second.find(size);
    return bySize == byProgram->second.end() ? none : bySize->second;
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
