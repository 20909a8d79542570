// Stands between the code under test and allocateCells, which the link of the document tests
// wraps (see CMakeLists.txt), so that a test can see every cell array that was asked for, from
// the heap or from the kept blocks alike. The names are allocateCells' own as the linker sees it:
// were its signature to change, __real_ would find nothing and the link would fail.
#include <atomic>
#include <cstdint>

#include "document/char_cell.h"
#include "tests/document/document_test_support.h"

namespace {

std::atomic<std::int32_t> largestRequest{0};

}  // namespace

extern "C" CharCell* __real__Z13allocateCellsi(std::int32_t count);

extern "C" CharCell* __wrap__Z13allocateCellsi(std::int32_t count) {
    std::int32_t seen = largestRequest.load();
    while (count > seen && !largestRequest.compare_exchange_weak(seen, count)) {
    }
    return __real__Z13allocateCellsi(count);
}

std::int32_t largestCellRequest() {
    return largestRequest.load();
}

void resetCellRequests() {
    largestRequest.store(0);
}
