#pragma once
// Counts every allocation made while `CountAllocations` is set: each form of operator new
// (plain, array, nothrow, aligned) and the C allocators (malloc, calloc, realloc,
// aligned_alloc, posix_memalign, memalign, valloc, pvalloc). Each call counts once.
// Include it from exactly one file of a test executable.
//
// Plain builds replace those functions and forward to glibc's own allocator (`__libc_*`), so
// memory from either side can be freed by the other. Under AddressSanitizer the sanitizer owns
// malloc and new (replacing them would take its checks away), so the counter listens to its
// allocation hook instead, which sees every one of those calls.

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define ORVEX_COUNT_THROUGH_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVEX_COUNT_THROUGH_ASAN 1
#endif
#endif

namespace Orvex::Testing {
inline bool CountAllocations = false;
inline long Allocations = 0;

inline void CountOne() {
    if (CountAllocations) ++Allocations;
}
} // namespace Orvex::Testing

#if defined(ORVEX_COUNT_THROUGH_ASAN)

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));

namespace Orvex::Testing {
inline const int AllocationHookInstalled = __sanitizer_install_malloc_and_free_hooks(
    [](const volatile void*, std::size_t) { CountOne(); }, [](const volatile void*) {});
} // namespace Orvex::Testing

#else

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

namespace Orvex::Testing {
inline bool ValidAlignment(std::size_t a) { return a != 0 && (a & (a - 1)) == 0; }

inline void* Allocate(std::size_t n) noexcept {
    CountOne();
    return __libc_malloc(n ? n : 1);
}
inline void* AllocateAligned(std::size_t n, std::size_t align) noexcept {
    CountOne();
    return __libc_memalign(align, n ? n : 1);
}
} // namespace Orvex::Testing

extern "C" {
void* malloc(std::size_t n) noexcept {
    Orvex::Testing::CountOne();
    return __libc_malloc(n);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    Orvex::Testing::CountOne();
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t n) noexcept {
    Orvex::Testing::CountOne();
    return __libc_realloc(p, n);
}
void free(void* p) noexcept { __libc_free(p); }
void* aligned_alloc(std::size_t align, std::size_t n) noexcept {
    if (!Orvex::Testing::ValidAlignment(align)) {
        errno = EINVAL;
        return nullptr;
    }
    Orvex::Testing::CountOne();
    return __libc_memalign(align, n);
}
void* memalign(std::size_t align, std::size_t n) noexcept {
    Orvex::Testing::CountOne();
    return __libc_memalign(align, n);
}
int posix_memalign(void** out, std::size_t align, std::size_t n) noexcept {
    if (!Orvex::Testing::ValidAlignment(align) || align % sizeof(void*) != 0) return EINVAL;
    Orvex::Testing::CountOne();
    void* p = __libc_memalign(align, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
void* valloc(std::size_t n) noexcept {
    Orvex::Testing::CountOne();
    return __libc_valloc(n);
}
void* pvalloc(std::size_t n) noexcept {
    Orvex::Testing::CountOne();
    return __libc_pvalloc(n);
}
}

void* operator new(std::size_t n) {
    if (void* p = Orvex::Testing::Allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = Orvex::Testing::Allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Orvex::Testing::Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Orvex::Testing::Allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) {
    if (void* p = Orvex::Testing::AllocateAligned(n, static_cast<std::size_t>(a))) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
    if (void* p = Orvex::Testing::AllocateAligned(n, static_cast<std::size_t>(a))) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Orvex::Testing::AllocateAligned(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Orvex::Testing::AllocateAligned(n, static_cast<std::size_t>(a));
}

void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { __libc_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { __libc_free(p); }

#endif
