#include "ui/recovery_keeper.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "console/console.h"
#include "document/cell_array.h"
#include "ui/recovery_file.h"
#include "ui/recovery_places.h"

namespace {

using Clock = std::chrono::steady_clock;

// Typing pauses a second or less between words and sentences; a pause of two means that the user
// stopped to read or think, and a copy then is written between bursts of typing rather than in
// them. An ending then loses at most the keys of the last two seconds (and those of a copy that
// was being written).
constexpr auto COPY_AFTER_PAUSE = std::chrono::seconds(2);
// Without such a pause a copy is still written this long after the first change that no copy holds:
// about one copy a key for a large document would keep the disk busy for nothing, one in thirty
// seconds costs 64 MiB a half minute at most.
constexpr auto COPY_AT_LEAST_EVERY = std::chrono::seconds(30);
// After a copy that could not be written (a full disk, a directory that takes no file), the next
// try waits this long, rather than trying again at every pause.
constexpr auto TRY_AGAIN_AFTER = COPY_AT_LEAST_EVERY;
// The pages of the third array (see prepareSpareCells) are made this long before a copy is due,
// and given back after it: resident only around the copies.
constexpr auto PREPARE_AHEAD = std::chrono::milliseconds(1000);

struct Keeper {
    std::mutex lock;
    std::condition_variable wake;
    std::thread thread;
    // Touched only by the editor's thread.
    bool running = false;
    // What follows is under the lock.
    bool stopping = false;
    std::string name;
    // The newest text that no copy holds, and the recovery generation when it was taken.
    std::unique_ptr<TextBuffer> waiting;
    std::uint64_t generationSeen = 0;
    // Set while a change is not yet in a copy.
    std::optional<Clock::time_point> firstUncopied;
    Clock::time_point lastChange;
    Clock::time_point notBefore;
};

Keeper& keeper() {
    // Never destroyed: std::exit must not destroy a thread object, even a joined one's.
    static Keeper* const state = new Keeper;
    return *state;
}

Clock::time_point copyDue(const Keeper& state) {
    return std::max(state.notBefore, std::min(state.lastChange + COPY_AFTER_PAUSE,
                                              *state.firstUncopied + COPY_AT_LEAST_EVERY));
}

// After a copy that failed, its text waits again, unless a newer one came meanwhile.
void tryAgainLater(Keeper& state, std::unique_ptr<TextBuffer> text) {
    const Clock::time_point now = Clock::now();
    state.notBefore = now + TRY_AGAIN_AFTER;
    if (!state.firstUncopied) {
        state.firstUncopied = now;
    }
    if (!state.waiting) {
        state.waiting = std::move(text);
    }
}

void keepCopies() {
    Keeper& state = keeper();
    std::unique_lock<std::mutex> locked(state.lock);
    while (!state.stopping) {
        if (!state.firstUncopied || !state.waiting) {
            state.wake.wait(locked);
            continue;
        }
        const Clock::time_point due = copyDue(state);
        const Clock::time_point now = Clock::now();
        if (now < due - PREPARE_AHEAD) {
            state.wake.wait_until(locked, due - PREPARE_AHEAD, [&state] { return state.stopping; });
            continue;
        }
        if (now < due) {
            // While a copy is written its cells stay as they are, and the keys go on in the other
            // two arrays: their pages are made now, shortly before the copy, not by a key.
            const std::int32_t size = state.waiting->size;
            locked.unlock();
            prepareSpareCells(size);
            locked.lock();
            state.wake.wait_until(locked, due, [&state] { return state.stopping; });
            continue;
        }
        std::unique_ptr<TextBuffer> text = std::move(state.waiting);
        const std::uint64_t generation = state.generationSeen;
        const std::string name = state.name;
        state.firstUncopied.reset();
        locked.unlock();
        const bool kept = keepRecoveryCopy(*text, name, generation);
        if (kept) {
            text.reset();
            releaseSpareCells();
        }
        locked.lock();
        if (!kept) {
            tryAgainLater(state, std::move(text));
        }
    }
}

}  // namespace

void startKeepingText(const std::string& name) {
    stopKeepingText();
    Keeper& state = keeper();
    {
        const std::lock_guard<std::mutex> locked(state.lock);
        state.stopping = false;
        state.name = recoveryNameFor(name);
        state.waiting.reset();
        state.firstUncopied.reset();
        state.notBefore = Clock::time_point();
    }
    state.running = startQuietThread(state.thread, keepCopies);
}

void withdrawText() {
    Keeper& state = keeper();
    if (!state.running) {
        return;
    }
    std::unique_ptr<TextBuffer> withdrawn;
    const std::lock_guard<std::mutex> locked(state.lock);
    withdrawn = std::move(state.waiting);
}

void offerText(const TextBuffer& buffer, bool changed) {
    Keeper& state = keeper();
    if (!state.running) {
        return;
    }
    std::unique_ptr<TextBuffer> text(new (std::nothrow) TextBuffer);
    if (!text || !takeSnapshot(buffer, *text)) {
        return;
    }
    const std::uint64_t generation = recoveryGeneration();
    const Clock::time_point now = Clock::now();
    const std::lock_guard<std::mutex> locked(state.lock);
    state.waiting.swap(text);
    state.generationSeen = generation;
    if (changed) {
        state.lastChange = now;
        if (!state.firstUncopied) {
            state.firstUncopied = now;
        }
    }
    // Also after a key that changed nothing: a copy that fell due while the text was withdrawn
    // waits for this text.
    state.wake.notify_one();
}

void stopKeepingText() {
    Keeper& state = keeper();
    if (!state.running) {
        return;
    }
    {
        const std::lock_guard<std::mutex> locked(state.lock);
        state.stopping = true;
        state.waiting.reset();
    }
    state.wake.notify_one();
    state.thread.join();
    state.running = false;
}
