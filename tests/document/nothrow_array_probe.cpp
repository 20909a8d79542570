// Replaces the global array allocation functions so that a test can see how large an array the
// code under test asked for. Every array form goes to malloc and free, so the forms stay
// consistent with each other also under AddressSanitizer.
#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/document/document_test_support.h"

namespace {

std::atomic<std::size_t> largestRequest{0};

void* allocate(std::size_t bytes) {
    return std::malloc(bytes == 0 ? 1 : bytes);
}

}  // namespace

std::size_t largestNothrowArrayRequest() {
    return largestRequest.load();
}
void resetNothrowArrayRequests() {
    largestRequest.store(0);
}

void* operator new[](std::size_t bytes) {
    if (void* memory = allocate(bytes)) {
        return memory;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
    std::size_t seen = largestRequest.load();
    while (bytes > seen && !largestRequest.compare_exchange_weak(seen, bytes)) {
    }
    return allocate(bytes);
}

void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
