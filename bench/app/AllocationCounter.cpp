#include "AllocationCounter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#include <execinfo.h>
#include <malloc.h>
#include <unistd.h>
#define ORVEX_COUNT_ALLOCATIONS 1
#endif

namespace Orvex::Bench {
namespace {
thread_local bool counting = false;
thread_local long calls = 0;
std::atomic<long long> inUse{0}, peak{0};
} // namespace

#ifdef ORVEX_COUNT_ALLOCATIONS
bool CountingAllocations() { return true; }
#else
bool CountingAllocations() { return false; }
#endif

void AllocationWindow::Open() {
    calls = 0;
    counting = true;
}

void AllocationWindow::Close() {
    counting = false;
    Calls += calls;
}

long long HeapBytesNow() { return inUse.load(std::memory_order_relaxed); }
long long HeapBytesPeak() { return peak.load(std::memory_order_relaxed); }
void ResetHeapPeak() { peak.store(inUse.load(std::memory_order_relaxed), std::memory_order_relaxed); }

#ifdef ORVEX_COUNT_ALLOCATIONS
namespace {
void Counted(void* p) {
    if (!p) return;
    if (counting) {
        ++calls;
        static const bool trace = std::getenv("ORVEX_ALLOC_TRACE") != nullptr;
        static int traced = 0;
        if (trace && traced < 4000) {
            ++traced;
            counting = false; // backtrace may allocate the first time
            void* frames[24];
            const int n = backtrace(frames, 24);
            backtrace_symbols_fd(frames, n, 2);
            write(2, "----\n", 5);
            counting = true;
        }
    }
    const long long now = inUse.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed) +
                          static_cast<long long>(malloc_usable_size(p));
    long long high = peak.load(std::memory_order_relaxed);
    while (now > high && !peak.compare_exchange_weak(high, now, std::memory_order_relaxed)) {}
}
void Released(void* p) {
    if (p) inUse.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
}
} // namespace
#endif

} // namespace Orvex::Bench

#ifdef ORVEX_COUNT_ALLOCATIONS
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n) {
    void* p = __libc_malloc(n);
    Orvex::Bench::Counted(p);
    return p;
}
void* calloc(size_t n, size_t size) {
    void* p = __libc_calloc(n, size);
    Orvex::Bench::Counted(p);
    return p;
}
void* realloc(void* old, size_t n) {
    Orvex::Bench::Released(old);
    void* p = __libc_realloc(old, n);
    if (p) Orvex::Bench::Counted(p);
    else if (old && n) Orvex::Bench::Counted(old); // failed: the old block stays
    return p;
}
void free(void* p) {
    Orvex::Bench::Released(p);
    __libc_free(p);
}
void* memalign(size_t align, size_t n) {
    void* p = __libc_memalign(align, n);
    Orvex::Bench::Counted(p);
    return p;
}
void* aligned_alloc(size_t align, size_t n) { return memalign(align, n); }
int posix_memalign(void** out, size_t align, size_t n) {
    void* p = memalign(align, n);
    if (!p) return 12; // ENOMEM
    *out = p;
    return 0;
}
void* valloc(size_t n) { return memalign(4096, n); }
void* pvalloc(size_t n) { return memalign(4096, (n + 4095) & ~size_t{4095}); }
}

// operator new goes through malloc in libstdc++, but a replaced one must not be missed either.
void* operator new(std::size_t n) {
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, std::align_val_t a) {
    if (void* p = memalign(static_cast<size_t>(a), n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
#endif
