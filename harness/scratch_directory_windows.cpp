#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <system_error>

#include "harness/scratch_directory.h"

namespace {

// Where the directory last made in this process is told to the processes it starts.
constexpr const wchar_t* LAST_MADE = L"NUPO_TEST_SCRATCH";

// A death test's child on Windows is a new process that runs the whole test again, and the
// files that its statement makes must be where the parent looks for them: the child's first
// scratch directory is the parent's last one, which the child borrows and does not remove.
bool inDeathTestChild() {
    return std::wstring(GetCommandLineW()).find(L"--gtest_internal_run_death_test") !=
           std::wstring::npos;
}

std::set<std::filesystem::path>& borrowed() {
    static std::set<std::filesystem::path> paths;
    return paths;
}

bool borrowParents(std::filesystem::path& root) {
    static bool borrowedOnce = false;
    wchar_t parents[MAX_PATH] = {};
    if (borrowedOnce || !inDeathTestChild() ||
        GetEnvironmentVariableW(LAST_MADE, parents, MAX_PATH) == 0) {
        return false;
    }
    borrowedOnce = true;
    root = parents;
    borrowed().insert(root);
    return true;
}

}  // namespace

ScratchDirectory::ScratchDirectory() {
    if (borrowParents(root)) {
        return;
    }
    std::mt19937 generator(std::random_device{}() ^ GetCurrentProcessId() ^ GetTickCount());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            std::filesystem::temp_directory_path() / ("nupo-test-" + std::to_string(generator()));
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error)) {
            root = candidate;
            SetEnvironmentVariableW(LAST_MADE, root.c_str());
            return;
        }
    }
    // Nothing that needs a scratch directory can go on without one.
    std::perror("cannot make a scratch directory");
    std::abort();
}

ScratchDirectory::~ScratchDirectory() {
    if (borrowed().count(root) != 0) {
        return;
    }
    // A test may have made a file read-only, which Windows will not remove until it is not.
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error)) {
        SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    std::filesystem::remove_all(root, error);
}
