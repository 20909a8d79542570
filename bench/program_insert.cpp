/*
 * Fills one buffer with prose and times a run of inserts into it, returning their median so that a
 * single slow insert hardly counts.
 */
#include "bench/program_insert.h"

#include <unistd.h>

#include <chrono>
#include <vector>

#include "bench/document_samples.h"
#include "bench/program_figures.h"
#include "document/text_buffer.h"

namespace {

// Few enough that the text, which is not refilled between inserts, stays near its nominal size.
constexpr int INSERTS = 32;

}  // namespace

double timeInsert(std::size_t cells) {
    using Clock = std::chrono::steady_clock;
    TextBuffer buffer;
    fillWithProse(buffer, static_cast<std::int64_t>(cells));
    std::vector<double> times;
    for (int insert = 0; insert < INSERTS; ++insert) {
        usleep(1000);
        const Clock::time_point start = Clock::now();
        buffer.insert('x');
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return median(times);
}
