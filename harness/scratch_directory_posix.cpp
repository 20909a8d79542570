#include "harness/scratch_directory.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

ScratchDirectory::ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nupo-test-XXXXXX").string();
    // Nothing that needs a scratch directory can go on without one.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("cannot make a scratch directory");
        std::abort();
    }
    root = pattern;
}

ScratchDirectory::~ScratchDirectory() {
    // A test may have taken its own rights away, or removed the directory already.
    std::error_code error;
    std::filesystem::permissions(root, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(root, error);
}
