// Stands between the cell arrays and mapPages, which the link of the document tests on Linux wraps
// (see CMakeLists.txt), so that a test can tell when a block of fresh pages was made. The name is
// mapPages' own as the linker sees it where std::size_t is unsigned long.
#include <atomic>
#include <cstddef>

#include "tests/document/document_test_support.h"

namespace {

std::atomic<int> pageMaps{0};

}  // namespace

extern "C" void* __real__Z8mapPagesm(std::size_t bytes);

extern "C" void* __wrap__Z8mapPagesm(std::size_t bytes) {
    ++pageMaps;
    return __real__Z8mapPagesm(bytes);
}

int pagesMapped() {
    return pageMaps.load();
}
