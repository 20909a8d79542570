// A small program on the console alone, for the end-to-end tests: it runs the commands given as
// its arguments, in order, and shows what it reads.
//
//   print:TEXT   writes TEXT, where \xNN stands for a byte
//   line         endLine
//   clear        clearScreen
//   keys:N       reads N keys and writes each code as "[code]", then a line end
//   wait         reads a key and writes nothing, as the editor does between its screens
//   words:N      reads N words and writes each as "w:" and its bytes in hex, then a line end
//   redraw:N     N + 1 times: clears, writes "frame K" and 1200 bytes, and (but the last time)
//                reads a key
//   bulk:N       writes N bytes, one at a time, every byte value but the newline in turn
//   rows:N       writes the rows "wiersz 1" to "wiersz N", each with a newline
//   pause:MS     does nothing for MS milliseconds, as a slow key would
//   crash        ends with SIGSEGV
// A read that gets nothing writes "ended S" with the ending signal S, and the driver ends with
// status 3.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "console/console.h"

namespace {

std::string unescaped(const std::string& text) {
    std::string bytes;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\\' && at + 3 < text.size() && text[at + 1] == 'x') {
            bytes.push_back(static_cast<char>(std::stoi(text.substr(at + 2, 2), nullptr, 16)));
            at += 3;
        } else {
            bytes.push_back(text[at]);
        }
    }
    return bytes;
}

[[noreturn]] void endAfterNothing() {
    std::cout << "ended " << endingSignal();
    endLine();
    closeConsole();
    std::exit(3);
}

void readKeys(int count) {
    for (int done = 0; done < count; ++done) {
        const int key = readKey();
        if (key == INPUT_ENDED) {
            endAfterNothing();
        }
        std::cout << '[' << key << ']';
    }
    endLine();
}

void readWords(int count) {
    for (int done = 0; done < count; ++done) {
        std::string word;
        if (!readWord(word)) {
            if (inputEnded()) {
                endAfterNothing();
            }
            std::cout << "w:none";
            endLine();
            continue;
        }
        std::cout << "w:";
        for (const char byte : word) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(byte));
            std::cout << hex;
        }
        endLine();
    }
}

void redraw(int keys) {
    for (int frame = 0; frame <= keys; ++frame) {
        clearScreen();
        std::cout << "frame " << frame << ' ' << std::string(1200, 'x');
        if (frame < keys && readKey() == INPUT_ENDED) {
            endAfterNothing();
        }
    }
}

void writeBytes(long count) {
    for (long at = 0; at < count; ++at) {
        const auto byte = static_cast<char>(at % 255);
        std::cout.put(byte == '\n' ? '\xff' : byte);
    }
}

void writeRows(long count) {
    for (long row = 1; row <= count; ++row) {
        std::cout << "wiersz " << row << '\n';
    }
}

void run(const std::string& command) {
    const std::size_t colon = command.find(':');
    const std::string name = command.substr(0, colon);
    const std::string argument = colon == std::string::npos ? "" : command.substr(colon + 1);
    if (name == "print") {
        std::cout << unescaped(argument);
    } else if (name == "line") {
        endLine();
    } else if (name == "clear") {
        clearScreen();
    } else if (name == "keys") {
        readKeys(std::stoi(argument));
    } else if (name == "wait") {
        if (readKey() == INPUT_ENDED) {
            endAfterNothing();
        }
    } else if (name == "words") {
        readWords(std::stoi(argument));
    } else if (name == "redraw") {
        redraw(std::stoi(argument));
    } else if (name == "bulk") {
        writeBytes(std::stol(argument));
    } else if (name == "rows") {
        writeRows(std::stol(argument));
    } else if (name == "pause") {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(argument)));
    } else if (name == "crash") {
        std::raise(SIGSEGV);
    }
}

}  // namespace

int main(int argc, char** argv) {
    openConsole();
    for (int at = 1; at < argc; ++at) {
        run(argv[at]);
    }
    closeConsole();
    return 0;
}
