// The benchmarks' allocation counter sees every way the process can reach the heap, so that an
// "allocs/frame" figure of 0 means what it says.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/support/AllocationCounter.h"

namespace {

// Keeps the compiler from pairing an allocation with its release and dropping both.
void* volatile g_sink = nullptr;

// An alignment of 64 is beyond what plain operator new guarantees on common platforms, so since
// C++17 creating one calls the overload that takes an alignment.
struct alignas(64) Wide {
    char bytes[64];
};

struct Case {
    const char* name;
    std::function<void()> allocate;
};

// Takes each route once and wants the counter to rise by at least one. The bound is not exact
// because one route may be built on another, as operator new commonly is on malloc.
TEST(AllocationCounterTest, CountsEveryRouteToTheHeap) {
    const std::vector<Case> cases = {
        {"new",
         [] {
             g_sink = new int(1);
             delete static_cast<int*>(g_sink);
         }},
        {"new[]",
         [] {
             g_sink = new char[40];
             delete[] static_cast<char*>(g_sink);
         }},
        {"aligned new",
         [] {
             g_sink = new Wide;
             delete static_cast<Wide*>(g_sink);
         }},
        {"nothrow new",
         [] {
             g_sink = new (std::nothrow) int(2);
             delete static_cast<int*>(g_sink);
         }},
        {"malloc",
         [] {
             g_sink = std::malloc(24);
             std::free(g_sink);
         }},
        {"calloc",
         [] {
             g_sink = std::calloc(3, 8);
             std::free(g_sink);
         }},
        {"realloc",
         [] {
             // With a null pointer realloc acts as malloc, so this is a fresh allocation and not a
             // resize.
             void* p = std::realloc(nullptr, 16);
             g_sink = p;
             std::free(g_sink);
         }},
        {"aligned_alloc",
         [] {
             // The size is a multiple of the alignment, 2 times 64, as C11 asked of aligned_alloc;
             // posix_memalign has no such rule and gets 100 below.
             g_sink = std::aligned_alloc(64, 128);
             std::free(g_sink);
         }},
        {"posix_memalign",
         [] {
             void* p = nullptr;
             if (posix_memalign(&p, 64, 100) == 0) g_sink = p;
             std::free(g_sink);
         }},
        {"strdup (inside the C library)",
         [] {
             g_sink = strdup("a string");
             std::free(g_sink);
         }},
        {"string growth (inside the C++ library)",
         [] {
             // 200 characters exceed the buffer that common string implementations keep inside the
             // object, so the text must go to the heap.
             std::string s(200, 'x');
             g_sink = s.data();
         }},
        {"make_shared", [] { g_sink = std::make_shared<std::vector<int>>(3).get(); }},
    };
    for (const Case& c : cases) {
        // The case list and its std::function objects already exist here, so their own allocations
        // stay out of the difference.
        const uint64_t before = benchsupport::Allocations();
        c.allocate();
        EXPECT_GE(benchsupport::Allocations() - before, 1u) << c.name;
    }
}

// Checks the other direction: arithmetic on the stack adds nothing, one malloc adds exactly one,
// and releasing it, or releasing null, leaves the count alone.
TEST(AllocationCounterTest, WorkWithoutTheHeapCountsNothing) {
    int stack[16] = {};
    const uint64_t before = benchsupport::Allocations();
    for (int i = 0; i < 16; ++i) stack[i] = i * i;
    g_sink = std::malloc(8);
    // Each reading is stored before the first EXPECT, as the test macros may allocate themselves.
    const uint64_t afterOne = benchsupport::Allocations();
    std::free(g_sink);
    std::free(nullptr);
    const uint64_t afterFree = benchsupport::Allocations();
    EXPECT_EQ(afterOne - before, 1u);
    EXPECT_EQ(afterFree, afterOne);
    // 15 times 15; checking it also gives the loop a result that is used.
    EXPECT_EQ(stack[15], 225);
}

}  // namespace
