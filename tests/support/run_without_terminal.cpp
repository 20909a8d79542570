/*
 * Starts a program with posix_spawn, its streams redirected to files and in a new session, then
 * polls until it ends or its time runs out. The redirections are gathered as file actions first,
 * which the child carries out in the order they were added.
 */
#include "tests/support/run_without_terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

void openOn(posix_spawn_file_actions_t& actions, int descriptor, const std::string& name,
            int flags) {
    // No action for an empty name: the child inherits the stream.
    if (!name.empty()) {
        posix_spawn_file_actions_addopen(&actions, descriptor, name.c_str(), flags, 0644);
    }
}

int waitUpTo(pid_t child, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // Reaps the killed child, so it does not stay behind as a zombie.
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int runWithoutTerminal(const std::vector<std::string>& argv, const StandardFiles& files,
                       int timeoutMs) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    openOn(actions, STDIN_FILENO, files.input, O_RDONLY);
    // Added after the open of input, so a closed input wins when both are asked for.
    if (files.inputClosed) {
        posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
    }
    openOn(actions, STDOUT_FILENO, files.output, O_WRONLY | O_CREAT | O_TRUNC);
    openOn(actions, STDERR_FILENO, files.errors, O_WRONLY | O_CREAT | O_TRUNC);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::vector<char*> arguments;
    for (const std::string& argument : argv) {
        // Points into argv's strings, which are not copied and must outlive the spawn.
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    pid_t child = -1;
    const int spawned =
        posix_spawn(&child, arguments[0], &actions, &attributes, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return spawned == 0 ? waitUpTo(child, timeoutMs) : -1;
}
