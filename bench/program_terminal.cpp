/*
 * Runs a program on a pseudo-terminal and drives it from the master side. startSession comes
 * first: it fills in the process id and the descriptor that the other functions work on. The child
 * turns into the program in execInChild, while the parent keeps only the master, where sendKeys
 * writes. endSession must follow, or the process and the descriptor stay behind.
 */
#include "bench/program_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "harness/pseudo_terminal.h"

namespace {

[[noreturn]] void execInChild(const std::vector<std::string>& command,
                              const std::string& directory) {
    // The directory changes before execve, so a relative program path is looked up from
    // `directory`. _exit skips exit handlers and the flushing of stdio buffers, which belong to
    // the parent.
    if (chdir(directory.c_str()) != 0) {
        _exit(126);
    }
    std::vector<std::string> environment = {"TERM=xterm-256color", "LANG=C.UTF-8",
                                            "HOME=" + directory, "PATH=/usr/bin:/bin"};
    std::vector<char*> arguments;
    // The pointers borrow from `command` and `environment`, which must stay unchanged until execve
    // has copied them.
    for (const std::string& argument : command) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    std::vector<char*> variables;
    for (const std::string& variable : environment) {
        variables.push_back(const_cast<char*>(variable.c_str()));
    }
    variables.push_back(nullptr);
    execve(arguments[0], arguments.data(), variables.data());
    _exit(127);
}

}  // namespace

bool startSession(Session& session, const std::vector<std::string>& command,
                  const std::string& directory) {
    TerminalChild child;
    if (!startOnTerminal(child, TERMINAL_COLUMNS, TERMINAL_ROWS,
                         [&] { execInChild(command, directory); })) {
        return false;
    }
    // The program's end then shows on the master side as the end of its output.
    close(child.slave);
    // Keeps the other flags. Without O_NONBLOCK a full terminal would block write and sendKeys
    // would never reach its poll.
    fcntl(child.master, F_SETFL, fcntl(child.master, F_GETFL) | O_NONBLOCK);
    session.pid = child.pid;
    session.master = child.master;
    return true;
}

bool sendKeys(const Session& session, std::string_view keys) {
    while (!keys.empty()) {
        ssize_t written = write(session.master, keys.data(), keys.size());
        if (written > 0) {
            keys.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && (errno == EAGAIN || errno == EINTR)) {
            // Waits at most 100 ms for room, then tries the rest again; after a partial write only
            // the unsent keys remain.
            pollfd ready{session.master, POLLOUT, 0};
            poll(&ready, 1, 100);
        } else {
            return false;
        }
    }
    return true;
}

std::size_t peakResident(const Session& session) {
    std::ifstream status("/proc/" + std::to_string(session.pid) + "/status");
    std::string field;
    while (status >> field) {
        if (field == "VmHWM:") {
            std::size_t kibibytes = 0;
            status >> kibibytes;
            return kibibytes * 1024;
        }
    }
    return 0;
}

void endSession(Session& session) {
    // Resetting both fields makes a second call harmless.
    if (session.pid > 0) {
        kill(session.pid, SIGKILL);
        waitpid(session.pid, nullptr, 0);
        session.pid = -1;
    }
    if (session.master >= 0) {
        close(session.master);
        session.master = -1;
    }
}
