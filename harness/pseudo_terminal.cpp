/*
 * Opens the terminal pair, forks, and lets the child take the slave end while the parent keeps
 * both ends in `child`.
 */
#include "harness/pseudo_terminal.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>
#include <utmp.h>

#include <cstdio>

bool startOnTerminal(TerminalChild& child, int columns, int rows,
                     const std::function<void()>& exec) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        return false;
    }
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    tcgetattr(slave, &child.startModes);
    // Empties the stdio buffers first, or the child would inherit a copy of unwritten output and
    // might write it again.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(master);
        if (login_tty(slave) != 0) {
            _exit(127);
        }
        exec();
        _exit(127);
    }
    if (pid < 0) {
        close(master);
        close(slave);
        return false;
    }
    // Reached only in the parent; after a failure these three fields keep their old values.
    child.pid = pid;
    child.master = master;
    child.slave = slave;
    return true;
}
