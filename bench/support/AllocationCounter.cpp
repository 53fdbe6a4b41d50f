/*
 * Takes the place of the process's allocator: the entry points that hand out memory bump one
 * relaxed atomic, then pass the request to the C library. Freeing is not counted, so the total
 * tells how many requests were made, not how many blocks are live, and the cost of some work is
 * the difference between two readings.
 */
#include "bench/support/AllocationCounter.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

// The C library's own allocator, under the names it exports for replacements like this one.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);
}

namespace {
// Constant initialised, so allocations made before any static constructor runs are counted
// correctly.
std::atomic<uint64_t> g_allocations{0};
void Count() {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

namespace benchsupport {
uint64_t Allocations() {
    return g_allocations.load(std::memory_order_relaxed);
}
}  // namespace benchsupport

extern "C" {

void* malloc(size_t size) {
    Count();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    Count();
    return __libc_calloc(count, size);
}

void* realloc(void* p, size_t size) {
    Count();
    return __libc_realloc(p, size);
}

void free(void* p) {
    __libc_free(p);
}

void* memalign(size_t alignment, size_t size) {
    Count();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    Count();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    // On a 64-bit build 24 passes the first test but is no power of two, so it is refused.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    Count();
    void* p = __libc_memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}

void* valloc(size_t size) {
    Count();
    return __libc_memalign(static_cast<size_t>(sysconf(_SC_PAGESIZE)), size);
}

void* pvalloc(size_t size) {
    Count();
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages: with 4096-byte pages, 4097 becomes 8192.
    return __libc_memalign(page, (size + page - 1) / page * page);
}

}  // extern "C"
