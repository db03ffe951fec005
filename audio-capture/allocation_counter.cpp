#include "audio-capture/allocation_counter.hpp"

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
}

namespace {

// Plain thread-locals with constant initialisers: reading them never allocates, even from inside malloc.
thread_local int counting_depth = 0;
thread_local std::size_t allocations = 0;

void note_allocation() {
    if (counting_depth > 0) {
        ++allocations;
    }
}

}  // namespace

// The allocator stays glibc's own, so free() needs no replacement.
extern "C" void* malloc(std::size_t size) {
    note_allocation();
    return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size) {
    note_allocation();
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* pointer, std::size_t size) {
    note_allocation();
    return __libc_realloc(pointer, size);
}

namespace tarvik::capture {

CountedAllocations::CountedAllocations() : start_(allocations) {
    ++counting_depth;
}

CountedAllocations::~CountedAllocations() {
    --counting_depth;
}

std::size_t CountedAllocations::count() const {
    return allocations - start_;
}

}  // namespace tarvik::capture
