// Parts of a test run as a user without root's rights, as users meet the program: the file
// system's permissions then hold for them.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>

struct UserIds {
    uid_t uid;
    gid_t gid;
};

// The user those parts run as: `nobody` when the test runs as root, else the test's own user.
// None when the test runs as root and the system has no `nobody`.
std::optional<UserIds> unprivilegedUser();

// Whether the test can make a file that belongs to someone other than unprivilegedUser(): only
// root can give a file away.
bool canGiveFilesAway();

// Runs `action` in a child process as unprivilegedUser() and gives its result; none when the
// child could not be started or could not drop root's rights. The child ends with _exit, so
// `action` must tell its result only by what it returns.
std::optional<bool> runUnprivileged(const std::function<bool()>& action);
