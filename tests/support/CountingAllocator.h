#pragma once
// Counts every allocation made while `CountAllocations` is set, on any thread: each form of
// operator new (plain, array, nothrow, aligned) and the C allocators (malloc, calloc, realloc,
// aligned_alloc, posix_memalign, memalign, valloc, pvalloc). Each call counts once. Also keeps
// the bytes of heap in use and their high-water mark. The one counter of the tests and the
// frame harness: include it from exactly one file of an executable.
//
// With `AttributeAllocations` set, each counted allocation also walks its call stack to tell
// whose it is: past the counter's own frames and the C/C++ runtime (libc, libstdc++, libgcc,
// the sanitizers), the first frame decides. In this executable: ours (`OwnAllocations`). In any
// other shared library (the GL driver, SDL, OpenAL): that library's. A stack that cannot be
// walked that far counts as ours, so an allocation never goes unseen. Glibc only (dladdr and
// backtrace); elsewhere everything counts as ours.
//
// Plain builds replace those functions and forward to glibc's own allocator (`__libc_*`), so
// memory from either side can be freed by the other. Under AddressSanitizer the sanitizer owns
// malloc and new (replacing them would take its checks away), so the counter listens to its
// allocation hooks instead, which see every one of those calls. Without glibc (the wasm build
// of the frame harness) nothing is replaced and nothing is counted.

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
// The compiler's SIMD headers declare posix_memalign again (without noexcept); that declaration
// must come before the counter's definition, or Clang rejects it in files that include them later.
#if __has_include(<mm_malloc.h>)
#include <mm_malloc.h>
#endif

#if defined(__GLIBC__)
#include <dlfcn.h>
#include <execinfo.h>
#include <malloc.h>
#include <unistd.h>
#define ORVEX_COUNT_ATTRIBUTES 1
#endif

#if defined(__SANITIZE_ADDRESS__)
#define ORVEX_COUNT_THROUGH_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVEX_COUNT_THROUGH_ASAN 1
#endif
#endif

// The counter's own functions sit in one section, so a stack walk can step over them.
#define ORVEX_COUNTER_CODE __attribute__((noinline, used, section("orvex_counting_allocator")))
extern "C" char __start_orvex_counting_allocator[], __stop_orvex_counting_allocator[];

namespace Orvex::Testing {
inline std::atomic<bool> CountAllocations{false}; ///< count while set (every thread)
inline std::atomic<long> Allocations{0};          ///< allocations counted so far
inline std::atomic<bool> AttributeAllocations{false}; ///< also tell ours from other libraries'
inline std::atomic<long> OwnAllocations{0};       ///< counted while attributing, made by our code
inline std::atomic<int> TraceOwn{0};              ///< print the stacks of this many more of ours (stderr)

namespace Detail {
inline std::atomic<long long> heapInUse{0}, heapPeak{0};
inline thread_local bool walking = false; // inside the counter's own stack walk
} // namespace Detail

/// Bytes of heap in use now (every thread), and the most since the last ResetHeapPeak.
inline long long HeapBytesNow() { return Detail::heapInUse.load(std::memory_order_relaxed); }
inline long long HeapBytesPeak() { return Detail::heapPeak.load(std::memory_order_relaxed); }
inline void ResetHeapPeak() { Detail::heapPeak.store(HeapBytesNow(), std::memory_order_relaxed); }

namespace Detail {
#ifdef ORVEX_COUNT_ATTRIBUTES
inline bool RuntimeLibrary(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    for (const char* runtime : {"libc.so", "libc-", "libstdc++", "libgcc_s", "libm.so", "libpthread", "ld-linux",
                                "libasan", "libubsan", "liblsan"})
        if (std::strncmp(name, runtime, std::strlen(runtime)) == 0) return true;
    return false;
}

// True when the allocation's stack reaches this executable's code before any other library's.
ORVEX_COUNTER_CODE static bool MadeByOurCode() {
    static Dl_info self{};
    static const bool known = dladdr(__start_orvex_counting_allocator, &self) != 0;
    void* frames[48];
    const int n = backtrace(frames, 48);
    for (int i = 0; i < n; ++i) {
        char* pc = static_cast<char*>(frames[i]);
        if (pc >= __start_orvex_counting_allocator && pc <= __stop_orvex_counting_allocator) continue;
        Dl_info where{};
        if (!known || !dladdr(pc - 1, &where) || !where.dli_fname) return true;
        if (where.dli_fbase == self.dli_fbase) return true;
        if (!RuntimeLibrary(where.dli_fname)) return false;
    }
    return true;
}

// backtrace loads the unwinder, allocating, on its first call: do that before anything counts.
inline const bool unwinderLoaded = [] {
    void* frame[1];
    return backtrace(frame, 1) >= 0;
}();

ORVEX_COUNTER_CODE static void TraceStack() {
    void* frames[32];
    const int n = backtrace(frames, 32);
    backtrace_symbols_fd(frames, n, 2);
    (void)!write(2, "----\n", 5);
}
#endif

ORVEX_COUNTER_CODE static void CountOne() {
    if (!CountAllocations.load(std::memory_order_relaxed)) return;
    Allocations.fetch_add(1, std::memory_order_relaxed);
    if (!AttributeAllocations.load(std::memory_order_relaxed)) return;
#ifdef ORVEX_COUNT_ATTRIBUTES
    if (walking) return; // the unwinder loading itself, the first time
    walking = true;
    const bool ours = MadeByOurCode();
    if (ours && TraceOwn.load(std::memory_order_relaxed) > 0) {
        TraceOwn.fetch_sub(1, std::memory_order_relaxed);
        TraceStack();
    }
    walking = false;
    if (!ours) return;
#endif
    OwnAllocations.fetch_add(1, std::memory_order_relaxed);
}

inline void HeapGrew(long long bytes) {
    const long long now = heapInUse.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    long long high = heapPeak.load(std::memory_order_relaxed);
    while (now > high && !heapPeak.compare_exchange_weak(high, now, std::memory_order_relaxed)) {}
}
inline void HeapShrank(long long bytes) { heapInUse.fetch_sub(bytes, std::memory_order_relaxed); }
} // namespace Detail
} // namespace Orvex::Testing

#if defined(ORVEX_COUNT_THROUGH_ASAN)

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void*);

namespace Orvex::Testing::Detail {
ORVEX_COUNTER_CODE static void OnMalloc(const volatile void*, std::size_t n) {
    CountOne();
    HeapGrew(static_cast<long long>(n));
}
inline void OnFree(const volatile void* p) { HeapShrank(static_cast<long long>(__sanitizer_get_allocated_size(p))); }
inline const int AllocationHookInstalled = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
} // namespace Orvex::Testing::Detail

#elif defined(__GLIBC__)

// glibc's allocator under its internal names: what the replacements below hand out.
extern "C" {
void* __libc_malloc(std::size_t) noexcept;
void* __libc_calloc(std::size_t, std::size_t) noexcept;
void* __libc_realloc(void*, std::size_t) noexcept;
void* __libc_memalign(std::size_t, std::size_t) noexcept;
void* __libc_valloc(std::size_t) noexcept;
void* __libc_pvalloc(std::size_t) noexcept;
void __libc_free(void*) noexcept;
}

namespace Orvex::Testing::Detail {
inline bool ValidAlignment(std::size_t a) { return a != 0 && (a & (a - 1)) == 0; }

inline void* Counted(void* p) {
    if (p) HeapGrew(static_cast<long long>(malloc_usable_size(p)));
    return p;
}
inline void Release(void* p) {
    if (p) HeapShrank(static_cast<long long>(malloc_usable_size(p)));
    __libc_free(p);
}
ORVEX_COUNTER_CODE static void* Allocate(std::size_t n) noexcept {
    CountOne();
    return Counted(__libc_malloc(n ? n : 1));
}
ORVEX_COUNTER_CODE static void* AllocateAligned(std::size_t n, std::size_t align) noexcept {
    CountOne();
    return Counted(__libc_memalign(align, n ? n : 1));
}
} // namespace Orvex::Testing::Detail

extern "C" {
ORVEX_COUNTER_CODE void* malloc(std::size_t n) noexcept {
    Orvex::Testing::Detail::CountOne();
    return Orvex::Testing::Detail::Counted(__libc_malloc(n));
}
ORVEX_COUNTER_CODE void* calloc(std::size_t count, std::size_t size) noexcept {
    Orvex::Testing::Detail::CountOne();
    return Orvex::Testing::Detail::Counted(__libc_calloc(count, size));
}
ORVEX_COUNTER_CODE void* realloc(void* p, std::size_t n) noexcept {
    using namespace Orvex::Testing::Detail;
    CountOne();
    const long long before = p ? static_cast<long long>(malloc_usable_size(p)) : 0;
    void* q = __libc_realloc(p, n);
    if (q || n == 0) { // moved, grown or freed; on failure the old block stays as it was
        HeapShrank(before);
        Counted(q);
    }
    return q;
}
void free(void* p) noexcept { Orvex::Testing::Detail::Release(p); }
ORVEX_COUNTER_CODE void* aligned_alloc(std::size_t align, std::size_t n) noexcept {
    if (!Orvex::Testing::Detail::ValidAlignment(align)) {
        errno = EINVAL;
        return nullptr;
    }
    Orvex::Testing::Detail::CountOne();
    return Orvex::Testing::Detail::Counted(__libc_memalign(align, n));
}
ORVEX_COUNTER_CODE void* memalign(std::size_t align, std::size_t n) noexcept {
    Orvex::Testing::Detail::CountOne();
    return Orvex::Testing::Detail::Counted(__libc_memalign(align, n));
}
ORVEX_COUNTER_CODE int posix_memalign(void** out, std::size_t align, std::size_t n) noexcept {
    if (!Orvex::Testing::Detail::ValidAlignment(align) || align % sizeof(void*) != 0) return EINVAL;
    Orvex::Testing::Detail::CountOne();
    void* p = Orvex::Testing::Detail::Counted(__libc_memalign(align, n));
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
ORVEX_COUNTER_CODE void* valloc(std::size_t n) noexcept {
    Orvex::Testing::Detail::CountOne();
    return Orvex::Testing::Detail::Counted(__libc_valloc(n));
}
ORVEX_COUNTER_CODE void* pvalloc(std::size_t n) noexcept {
    Orvex::Testing::Detail::CountOne();
    return Orvex::Testing::Detail::Counted(__libc_pvalloc(n));
}
}

ORVEX_COUNTER_CODE void* operator new(std::size_t n) {
    if (void* p = Orvex::Testing::Detail::Allocate(n)) return p;
    throw std::bad_alloc();
}
ORVEX_COUNTER_CODE void* operator new[](std::size_t n) {
    if (void* p = Orvex::Testing::Detail::Allocate(n)) return p;
    throw std::bad_alloc();
}
ORVEX_COUNTER_CODE void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return Orvex::Testing::Detail::Allocate(n);
}
ORVEX_COUNTER_CODE void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return Orvex::Testing::Detail::Allocate(n);
}
ORVEX_COUNTER_CODE void* operator new(std::size_t n, std::align_val_t a) {
    if (void* p = Orvex::Testing::Detail::AllocateAligned(n, static_cast<std::size_t>(a))) return p;
    throw std::bad_alloc();
}
ORVEX_COUNTER_CODE void* operator new[](std::size_t n, std::align_val_t a) {
    if (void* p = Orvex::Testing::Detail::AllocateAligned(n, static_cast<std::size_t>(a))) return p;
    throw std::bad_alloc();
}
ORVEX_COUNTER_CODE void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Orvex::Testing::Detail::AllocateAligned(n, static_cast<std::size_t>(a));
}
ORVEX_COUNTER_CODE void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Orvex::Testing::Detail::AllocateAligned(n, static_cast<std::size_t>(a));
}

void operator delete(void* p) noexcept { Orvex::Testing::Detail::Release(p); }
void operator delete[](void* p) noexcept { Orvex::Testing::Detail::Release(p); }
void operator delete(void* p, std::size_t) noexcept { Orvex::Testing::Detail::Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Orvex::Testing::Detail::Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Orvex::Testing::Detail::Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Orvex::Testing::Detail::Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Orvex::Testing::Detail::Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Orvex::Testing::Detail::Release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Orvex::Testing::Detail::Release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Orvex::Testing::Detail::Release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Orvex::Testing::Detail::Release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Orvex::Testing::Detail::Release(p); }

#endif
