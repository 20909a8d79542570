/*
 * Gathers the measurements of single sessions into the figures of a case and reads them back.
 * Sessions are merged by appending their samples rather than averaging, so a quantile is taken
 * over the individual values. Lookups leave the results untouched and give empty figures where
 * nothing was recorded, for which quantile and median answer with a negative number.
 */
#include "bench/program_figures.h"

#include <algorithm>

namespace {

void append(std::vector<double>& to, const std::vector<double>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

void addOne(std::vector<double>& to, double value) {
    // A negative value stands for no measurement and is dropped, so that it cannot pull a median
    // down.
    if (value >= 0) {
        to.push_back(value);
    }
}

void addKeys(KeyFigures& to, const KeyFigures& from) {
    append(to.keyMs, from.keyMs);
    append(to.keyBytes, from.keyBytes);
    append(to.joinMs, from.joinMs);
    append(to.joinBytes, from.joinBytes);
    append(to.resyncMs, from.resyncMs);
    append(to.resyncBytes, from.resyncBytes);
    append(to.resyncOtherWindows, from.resyncOtherWindows);
    append(to.resyncOtherMs, from.resyncOtherMs);
    append(to.resyncFirstOtherMs, from.resyncFirstOtherMs);
    append(to.slowKeyMs, from.slowKeyMs);
    append(to.slowKeyBytes, from.slowKeyBytes);
    append(to.slowResyncMs, from.slowResyncMs);
    append(to.slowResyncBytes, from.slowResyncBytes);
    append(to.slowResyncOtherWindows, from.slowResyncOtherWindows);
    append(to.slowResyncOtherMs, from.slowResyncOtherMs);
    append(to.slowResyncFirstOtherMs, from.slowResyncFirstOtherMs);
    append(to.burstLastMs, from.burstLastMs);
    to.burstsTimedOut += from.burstsTimedOut;
}

}  // namespace

void addSession(CaseFigures& figures, Position position, const SessionFigures& session) {
    addOne(figures.openMs, session.openMs);
    addOne(figures.redrawMs, session.redrawMs);
    addOne(figures.redrawBytes, session.redrawBytes);
    addKeys(figures.keys[position], session.keys);
    addOne(figures.pasteMs, session.pasteMs);
    // Once one session's paste has timed out, the case stays marked whatever later sessions do.
    figures.pasteTimedOut = figures.pasteTimedOut || session.pasteTimedOut;
    addOne(figures.peakBytes, session.peakBytes);
    addOne(figures.saveMs, session.saveMs);
}

const CaseFigures& figuresOf(const Results& results, const std::string& program, std::size_t size) {
    // Static, so that the reference returned for a missing program or size stays valid after the
    // call.
    static const CaseFigures none;
    auto byProgram = results.find(program);
    if (byProgram == results.end()) {
        return none;
    }
    auto bySize = byProgram->second.find(size);
    return bySize == byProgram->second.end() ? none : bySize->second;
}

const KeyFigures& keysOf(const Results& results, const std::string& program, std::size_t size,
                         Position position) {
    static const KeyFigures none;
    // A missing program or size arrives here as empty figures, whose `keys` has no position, so
    // one check covers all three cases.
    const CaseFigures& figures = figuresOf(results, program, size);
    auto byPosition = figures.keys.find(position);
    return byPosition == figures.keys.end() ? none : byPosition->second;
}

// The value below which `fraction` of `values` lie; negative when there are none.
double quantile(std::vector<double> values, double fraction) {
    // Must come before the sizes below, where `size() - 1` would wrap round for an empty list.
    if (values.empty()) {
        return -1;
    }
    std::sort(values.begin(), values.end());
    // Interpolates between the two nearest ranks. For 10, 20, 30, 40 and 0.9 the place is 2.7, so
    // the result is 30 * 0.3 + 40 * 0.7 = 37. `fraction` has to lie between 0 and 1 to keep the
    // index in range.
    double place = fraction * static_cast<double>(values.size() - 1);
    std::size_t below = static_cast<std::size_t>(place);
    // Capped for a fraction of 1, whose place is the last value and has none above it.
    std::size_t above = std::min(below + 1, values.size() - 1);
    double share = place - static_cast<double>(below);
    return values[below] * (1 - share) + values[above] * share;
}

double median(const std::vector<double>& values) {
    return quantile(values, 0.5);
}
