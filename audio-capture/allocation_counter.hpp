// Counts the heap allocations the calling thread makes while a CountedAllocations is alive, for tests and
// benchmarks of the audio path. Linking it replaces malloc, calloc and realloc for the whole program
// (operator new goes through malloc, and so does KISS FFT), so it stays out of sanitizer builds, which bring
// their own.
#pragma once

#include <cstddef>

namespace tarvik::capture {

class CountedAllocations {
  public:
    CountedAllocations();
    ~CountedAllocations();
    CountedAllocations(const CountedAllocations&) = delete;
    CountedAllocations& operator=(const CountedAllocations&) = delete;

    // Allocations on this thread since construction.
    std::size_t count() const;

  private:
    std::size_t start_;
};

}  // namespace tarvik::capture
