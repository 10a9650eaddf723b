#pragma once
// Replaces the global allocation functions so that a test can count the calls made inside a
// window. Include it from exactly one file of a test executable.

#include <cstdlib>
#include <new>

namespace Orvex::Testing {
inline bool CountAllocations = false;
inline long Allocations = 0;
} // namespace Orvex::Testing

void* operator new(std::size_t n) {
    if (Orvex::Testing::CountAllocations) ++Orvex::Testing::Allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
