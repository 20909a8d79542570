/*
 * Stands in for a real console with one record shared by the whole process. While it is open,
 * std::cout writes into a HandingStream, which passes its bytes to takeScreenBytes and so to
 * screenText. Keys and words are separate sources, but running out of either sets the same
 * `ended`. Reads and takeMemoryOutput flush std::cout first, so that screenText holds all that was
 * written before them.
 */
#include "console/memory_console.h"

#include <iostream>
#include <streambuf>
#include <system_error>

#include "console/console.h"
#include "console/handing_stream.h"
#include "console/pending_input.h"

namespace {

// Declared ahead because MemoryConsole's initializer names it, while its body needs memory().
void takeScreenBytes(std::string_view bytes);

struct MemoryConsole {
    bool open = false;
    std::string keys;
    std::size_t nextKey = 0;
    std::string words;
    bool ended = false;
    // What the program wrote to the screen, and std::cout's destination while the console is open.
    std::string screenText;
    HandingStream screen{takeScreenBytes};
    std::streambuf* savedCout = nullptr;
};

MemoryConsole& memory() {
    // Never destroyed, so that std::cout cannot outlive its buffer at exit.
    static MemoryConsole* console = new MemoryConsole;
    return *console;
}

void takeScreenBytes(std::string_view bytes) {
    memory().screenText.append(bytes);
}

}  // namespace

void openMemoryConsole(const std::string& keys, const std::string& words) {
    MemoryConsole& console = memory();
    // Opening again without closing must not save the console's own buffer as the one to give
    // back.
    if (!console.open) {
        console.savedCout = std::cout.rdbuf(&console.screen);
    }
    console.open = true;
    console.keys = keys;
    console.nextKey = 0;
    console.words = words;
    console.ended = false;
    console.screenText.clear();
    // Setting a buffer with rdbuf also clears the stream's error state, but a second opening skips
    // that.
    std::cout.clear();
}

std::string takeMemoryOutput() {
    MemoryConsole& console = memory();
    std::cout.flush();
    std::string output;
    output.swap(console.screenText);
    return output;
}

void closeMemoryConsole() {
    MemoryConsole& console = memory();
    if (!console.open) {
        return;
    }
    // The flush must come before the buffer is swapped back, as std::cout no longer reaches this
    // one afterwards.
    std::cout.flush();
    std::cout.rdbuf(console.savedCout);
    console.open = false;
    console.screenText.clear();
    console.keys.clear();
    console.words.clear();
}

void openConsole() {}

void closeConsole() {}

void writeNotice(std::string_view text) {
    std::cerr << text << std::flush;
}

int readKey() {
    MemoryConsole& console = memory();
    std::cout.flush();
    if (console.nextKey >= console.keys.size()) {
        console.ended = true;
        return INPUT_ENDED;
    }
    // The cast keeps bytes above 127 positive: 0xE1 is given as 225, not -31.
    return static_cast<unsigned char>(console.keys[console.nextKey++]);
}

bool readWord(std::string& word) {
    MemoryConsole& console = memory();
    std::cout.flush();
    // No more words can arrive, so the end of the string ends the last one: "12 abc" gives "12",
    // then "abc", then false.
    if (!takeWord(console.words, true, word)) {
        console.ended = true;
        return false;
    }
    return true;
}

bool keyWaiting() {
    return false;
}

bool inputEnded() {
    return memory().ended;
}

int endingSignal() {
    return 0;
}

// Every byte of a screen is written here.
std::uint64_t keepFromLastScreen(std::uint64_t) {
    return 0;
}

bool keepEditedScreen(std::uint64_t, const TextEdit*, std::size_t) {
    return false;
}

bool screenTextIs(std::string_view) {
    return true;
}

void clearScreen() {
    std::cout << '\f';
}

bool startQuietThread(std::thread& thread, std::function<void()> work) {
    try {
        // The constructor throws when no thread can be started, and `thread` is then left as it
        // was. It must not be joinable on entry, or the assignment terminates the program.
        thread = std::thread(std::move(work));
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}
