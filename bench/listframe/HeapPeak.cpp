/*
 * Counts the heap in use by replacing the glibc allocation functions with ones that forward to the
 * __libc_ versions and keep a running total and its peak. A reset makes the current total both
 * base and peak; the growth is peak minus base, so 500 in use rising to 800 gives 300. Without
 * glibc nothing is counted and the growth is 0.
 */
#include "bench/listframe/HeapPeak.h"

#include <algorithm>
#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);
void __libc_free(void *);
}

namespace {

std::atomic<long long> g_inUse{0}, g_peak{0}, g_base{0};

void added(void *p)
{
    if (!p)
        return;
    // Uses the usable size, not the requested one, because free gets only the pointer and must
    // subtract the same amount.
    const long long now = g_inUse.fetch_add(static_cast<long long>(malloc_usable_size(p))) +
                          static_cast<long long>(malloc_usable_size(p));
    long long peak = g_peak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends once another thread has stored a higher
    // value.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}

void removed(void *p)
{
    if (p)
        g_inUse.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
}

} // namespace

extern "C" {

void *malloc(size_t n)
{
    void *p = __libc_malloc(n);
    added(p);
    return p;
}

void *calloc(size_t n, size_t size)
{
    void *p = __libc_calloc(n, size);
    added(p);
    return p;
}

void *realloc(void *old, size_t n)
{
    // Read first, since old may be gone after the call.
    const long long before = old ? static_cast<long long>(malloc_usable_size(old)) : 0;
    void *p = __libc_realloc(old, n);
    // A failed realloc leaves the old block allocated, so its size stays counted.
    if (p || n == 0)
        g_inUse.fetch_sub(before);
    added(p);
    return p;
}

void *memalign(size_t alignment, size_t n)
{
    void *p = __libc_memalign(alignment, n);
    added(p);
    return p;
}

void *aligned_alloc(size_t alignment, size_t n)
{
    return memalign(alignment, n);
}

int posix_memalign(void **out, size_t alignment, size_t n)
{
    void *p = memalign(alignment, n);
    if (!p)
        return 12; // ENOMEM
    *out = p;
    return 0;
}

void free(void *p)
{
    removed(p);
    __libc_free(p);
}

} // extern "C"

namespace bench {

void resetHeapPeak()
{
    g_base = g_inUse.load();
    g_peak = g_base.load();
}

std::size_t heapPeakGrowth()
{
    return static_cast<std::size_t>(std::max(0LL, g_peak.load() - g_base.load()));
}

bool heapCounted()
{
    return true;
}

} // namespace bench

#else

namespace bench {
void resetHeapPeak() {}
std::size_t heapPeakGrowth() { return 0; }
bool heapCounted() { return false; }
} // namespace bench

#endif
