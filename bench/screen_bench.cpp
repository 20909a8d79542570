// The console's share of a key: the editor's screen for a document with a letter typed at its end,
// written to std::cout and put on a pseudo-terminal that another thread drains. No terminal
// emulator, scheduler or key read is in the time, so that small changes to the screen's path
// show here where the whole program's benchmark cannot tell them from noise.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <iostream>
#include <thread>

#include "bench/document_samples.h"
#include "console/linux/terminal_output_linux.h"
#include "document/text_buffer.h"

namespace {

// Typing goes on in rows of 60 letters; every so many keys the document is made again at its
// size, outside the time.
constexpr int ROW = 60;
constexpr int EDITS_PER_REFILL = 4096;

struct Terminal {
    int controller = -1;
    int screen = -1;
    std::thread drain;

    Terminal() {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        if (openpty(&controller, &screen, nullptr, nullptr, &size) != 0) {
            return;
        }
        drain = std::thread([this] {
            char bytes[1 << 16];
            while (read(controller, bytes, sizeof bytes) > 0) {
            }
        });
        openScreenOutput(screen, true);
    }
    ~Terminal() {
        closeScreenOutput();
        close(screen);
        drain.join();
        close(controller);
    }
};

void putEditorScreen(const TextBuffer& buffer) {
    clearHeldScreen();
    std::cout << "Nupo Text\n" << buffer;
    putScreenOnTerminal();
}

void fillWithMarkAtEnd(TextBuffer& buffer, std::int64_t size) {
    fillWithProse(buffer, size);
    while (buffer.cursor + 1 < buffer.size) {
        buffer.move('P');
    }
}

void BM_TypeAtEnd(benchmark::State& state) {
    Terminal terminal;
    TextBuffer buffer;
    fillWithMarkAtEnd(buffer, state.range(0));
    putEditorScreen(buffer);
    int edits = 0;
    for (auto _ : state) {
        ++edits;
        buffer.insert(edits % ROW == 0 ? LINE_BREAK : 'x');
        putEditorScreen(buffer);
        if (edits == EDITS_PER_REFILL) {
            state.PauseTiming();
            fillWithMarkAtEnd(buffer, state.range(0));
            putEditorScreen(buffer);
            edits = 0;
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_TypeAtEnd)
    ->Arg(KIB)
    ->Arg(100 * KIB)
    ->Arg(MIB)
    ->Arg(10 * MIB)
    ->Unit(benchmark::kMicrosecond);
