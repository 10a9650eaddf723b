// The allocation counter must see every way of allocating, or the no-allocation tests prove nothing.

#include <gtest/gtest.h>

#include "CountingAllocator.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

using Orvex::Testing::Allocations;
using Orvex::Testing::CountAllocations;

namespace {

// Stored through a volatile so the compiler cannot drop an allocation it sees freed unused.
void* volatile sink = nullptr;

template <class T>
T* Keep(T* p) {
    sink = p;
    return p;
}

struct alignas(64) Wide {
    float lanes[16];
};

// Runs `allocate` (which frees what it made) with counting on, returns the number counted.
long Count(const std::function<void()>& allocate) {
    Allocations = 0;
    CountAllocations = true;
    allocate();
    CountAllocations = false;
    return Allocations;
}

TEST(CountingAllocator, CountsEachAllocationFunctionOnce) {
    const struct {
        const char* name;
        std::function<void()> allocate;
    } cases[] = {
        {"new", [] { delete Keep(new int(1)); }},
        {"new[]", [] { delete[] Keep(new int[7]); }},
        {"new nothrow", [] { delete Keep(new (std::nothrow) int(1)); }},
        {"new[] nothrow", [] { delete[] Keep(new (std::nothrow) int[7]); }},
        {"aligned new", [] { delete Keep(new Wide{}); }},
        {"aligned new[]", [] { delete[] Keep(new Wide[3]); }},
        {"aligned new nothrow", [] { delete Keep(new (std::nothrow) Wide{}); }},
        {"malloc", [] { std::free(Keep(std::malloc(24))); }},
        {"calloc", [] { std::free(Keep(std::calloc(3, 8))); }},
        {"realloc", [] { std::free(Keep(std::realloc(nullptr, 40))); }},
        {"aligned_alloc", [] { std::free(Keep(std::aligned_alloc(64, 128))); }},
        {"posix_memalign",
         [] {
             void* p = nullptr;
             ASSERT_EQ(posix_memalign(&p, 32, 96), 0);
             std::free(Keep(p));
         }},
        {"memalign", [] { std::free(Keep(memalign(32, 96))); }},
        {"strdup", [] { std::free(Keep(strdup("through libc's own malloc"))); }},
    };
    for (const auto& c : cases) EXPECT_EQ(Count(c.allocate), 1) << c.name;

#ifdef ORVEX_COUNT_ATTRIBUTES
    // Told apart by call stack, each is ours: the runtime (strdup in libc) works on our behalf.
    Orvex::Testing::AttributeAllocations = true;
    for (const auto& c : cases) {
        Orvex::Testing::OwnAllocations = 0;
        EXPECT_EQ(Count(c.allocate), 1) << c.name;
        EXPECT_EQ(Orvex::Testing::OwnAllocations, 1) << c.name;
    }
    Orvex::Testing::AttributeAllocations = false;
#endif
}

TEST(CountingAllocator, GrowingInPlaceAndFreeingAreNotCounted) {
    void* p = Keep(std::malloc(16));
    EXPECT_EQ(Count([&] { std::free(p); }), 0);
    std::vector<int> v;
    v.reserve(64);
    EXPECT_EQ(Count([&] { v.assign(64, 3); }), 0);
}

TEST(CountingAllocator, CountsNothingWhileOff) {
    Allocations = 0;
    std::free(Keep(std::malloc(8)));
    delete Keep(new Wide{});
    EXPECT_EQ(Allocations, 0);
}

} // namespace
