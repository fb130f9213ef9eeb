/*
 * Replaces the C allocation functions of the whole program with wrappers that forward to glibc
 * and, between Start and Stop, track the bytes in use and their peak. The counters are atomic and
 * shared by all threads.
 */
#include "tests/support/PeakMemory.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <malloc.h>

extern "C" {
// The entry points of glibc itself; calling malloc from its own replacement would recurse.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<bool> g_counting{false};
// Signed: blocks from before Start may be freed during a measurement.
std::atomic<long long> g_inUse{0};
std::atomic<long long> g_peak{0};

void Added(void* block) {
    if (block == nullptr || !g_counting.load(std::memory_order_relaxed)) {
        return;
    }
    // Counts the usable size, which can exceed the request, because Removed can look up the same
    // figure from the pointer alone.
    const auto size = static_cast<long long>(malloc_usable_size(block));
    const long long now = g_inUse.fetch_add(size) + size;
    long long peak = g_peak.load();
    // A failed exchange reloads peak, so the loop ends once this value is stored or another thread
    // has stored one at least as high.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}

void Removed(void* block) {
    if (block != nullptr && g_counting.load(std::memory_order_relaxed)) {
        g_inUse.fetch_sub(static_cast<long long>(malloc_usable_size(block)));
    }
}

} // namespace

extern "C" {

void* malloc(std::size_t size) {
    void* block = __libc_malloc(size);
    Added(block);
    return block;
}

void* calloc(std::size_t count, std::size_t size) {
    void* block = __libc_calloc(count, size);
    Added(block);
    return block;
}

void* realloc(void* block, std::size_t size) {
    // The old size has to be read first, as the block may be gone after the call.
    Removed(block);
    void* moved = __libc_realloc(block, size);
    // A failed realloc keeps the old block.
    Added(moved != nullptr || size == 0 ? moved : block);
    return moved;
}

void free(void* block) {
    Removed(block);
    __libc_free(block);
}

void* memalign(std::size_t alignment, std::size_t size) {
    void* block = __libc_memalign(alignment, size);
    Added(block);
    return block;
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
    // Counted inside memalign, so calling Added here would count the block twice.
    return memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    void* block = memalign(alignment, size);
    if (block == nullptr) {
        return ENOMEM;
    }
    *out = block;
    return 0;
}

} // extern "C"

namespace quotes::test {

// The peak is relative to this moment: freeing 100 older bytes and then allocating 60 leaves -40
// in use and a peak of 0.
void PeakMemory::Start() {
    g_inUse = 0;
    g_peak = 0;
    g_counting = true;
}

std::size_t PeakMemory::Stop() {
    g_counting = false;
    return static_cast<std::size_t>(g_peak.load());
}

} // namespace quotes::test
