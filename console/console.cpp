/*
 * Runs the console on blocking reads: keys come byte by byte from the controlling terminal, or
 * from standard input where there is none, and words from standard input through a buffer. Each
 * read first sets the mode it needs, raw for a key and the saved one for a word, so openConsole
 * has to save the mode before them. While the in-memory console is open, it answers the reads
 * instead.
 */
#include "console/console.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <iostream>

#include "console/memory_console.h"

namespace {

struct PlainConsole {
    int keyFd = 0;
    termios saved{};
    bool haveSaved = false;
    bool ended = false;
    // Bytes of standard input that no word has used up yet, since one read may bring several
    // words.
    std::string words;
};

PlainConsole& plain() {
    static PlainConsole* console = new PlainConsole;
    return *console;
}

bool isWordSpace(unsigned char byte) {
    return byte == ' ' || (byte >= 9 && byte <= 13);
}

bool readMore(std::string& into) {
    char bytes[4096];
    const ssize_t count = read(0, bytes, sizeof bytes);
    if (count <= 0) {
        return false;
    }
    into.append(bytes, static_cast<std::size_t>(count));
    return true;
}

}  // namespace

void openConsole() {
    PlainConsole& console = plain();
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty >= 0) {
        console.keyFd = tty;
        console.haveSaved = tcgetattr(tty, &console.saved) == 0;
    }
}

void closeConsole() {
    PlainConsole& console = plain();
    std::cout.flush();
    if (console.haveSaved) {
        tcsetattr(console.keyFd, TCSANOW, &console.saved);
    }
}

int readKey() {
    if (memoryConsoleOpen()) {
        return readMemoryKey();
    }
    PlainConsole& console = plain();
    std::cout.flush();
    if (console.haveSaved) {
        // Starts from the saved mode each time. Without ICRNL, Enter stays 13 and does not become
        // 10; without ISIG, Ctrl-C arrives as byte 3; without IXON, Ctrl-S and Ctrl-Q arrive as
        // bytes too.
        termios raw = console.saved;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
        raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
        tcsetattr(console.keyFd, TCSANOW, &raw);
    }
    unsigned char byte = 0;
    if (read(console.keyFd, &byte, 1) != 1) {
        console.ended = true;
        return INPUT_ENDED;
    }
    return byte == 127 ? KEY_BACKSPACE : byte;
}

bool readWord(std::string& word) {
    if (memoryConsoleOpen()) {
        return readMemoryWord(word);
    }
    PlainConsole& console = plain();
    std::cout.flush();
    if (console.haveSaved) {
        tcsetattr(console.keyFd, TCSANOW, &console.saved);
    }
    std::string& words = console.words;
    for (;;) {
        std::size_t at = 0;
        while (at < words.size() && isWordSpace(static_cast<unsigned char>(words[at]))) {
            ++at;
        }
        std::size_t end = at;
        while (end < words.size() && !isWordSpace(static_cast<unsigned char>(words[end]))) {
            ++end;
        }
        // A word is whole only once the space after it is in the buffer, as the next read could
        // continue it. With "  ab cd", `at` is 2 and `end` is 4: "ab" is returned and " cd" stays.
        if (end < words.size() && end > at) {
            word.assign(words, at, end - at);
            words.erase(0, end);
            return true;
        }
        if (!readMore(words)) {
            console.ended = true;
            // The last word may have no space after it. It is still returned, with `ended` already
            // set, so inputEnded can be true although a word came.
            if (end > at) {
                word.assign(words, at, end - at);
                words.erase(0, end);
                return true;
            }
            return false;
        }
    }
}

bool inputEnded() {
    if (memoryConsoleOpen()) {
        return memoryInputEnded();
    }
    return plain().ended;
}

int endingSignal() {
    return 0;
}

void clearScreen() {
    // A file or a pipe gets a single form feed in place of the terminal's escape sequences.
    if (memoryConsoleOpen() || !isatty(1)) {
        std::cout << '\f';
        return;
    }
    std::cout << "\x1b[H\x1b[2J\x1b[3J";
}

void endLine() {
    std::cout << '\n';
    std::cout.flush();
}

std::string nameForFileSystem(const std::string& name) {
    return name;
}

bool nameFromFileSystem(const std::string& fileSystemName, std::string& name) {
    name = fileSystemName;
    return true;
}
