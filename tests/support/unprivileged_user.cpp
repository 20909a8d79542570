/*
 * Forks to run the action, drops root's rights in the child alone and carries the bool back as an
 * exit status, so the test process keeps its rights.
 */
#include "tests/support/unprivileged_user.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int CHILD_TRUE = 0;
constexpr int CHILD_FALSE = 1;
// Kept apart from false, so a failed drop gives none.
constexpr int CHILD_NOT_DROPPED = 2;

bool becomeUser(const UserIds& user) {
    if (geteuid() != 0) {
        return true;  // the test's own user has no rights to drop
    }
    // The groups go first: once setuid has given up root, the process may no longer change them.
    // The last check confirms that root is gone.
    return setgroups(0, nullptr) == 0 && setgid(user.gid) == 0 && setuid(user.uid) == 0 &&
           geteuid() != 0;
}

}  // namespace

std::optional<UserIds> unprivilegedUser() {
    if (geteuid() != 0) {
        return UserIds{geteuid(), getegid()};
    }
    const passwd* nobody = getpwnam("nobody");
    // A nobody with user id 0 would still be root.
    if (nobody == nullptr || nobody->pw_uid == 0) {
        return std::nullopt;
    }
    return UserIds{nobody->pw_uid, nobody->pw_gid};
}

bool canGiveFilesAway() {
    return geteuid() == 0;
}

std::optional<bool> runUnprivileged(const std::function<bool()>& action) {
    const std::optional<UserIds> user = unprivilegedUser();
    if (!user) {
        return std::nullopt;
    }
    const pid_t child = fork();
    if (child < 0) {
        return std::nullopt;
    }
    if (child == 0) {
        if (!becomeUser(*user)) {
            _exit(CHILD_NOT_DROPPED);
        }
        _exit(action() ? CHILD_TRUE : CHILD_FALSE);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) == CHILD_NOT_DROPPED) {
        return std::nullopt;
    }
    return WEXITSTATUS(status) == CHILD_TRUE;
}
