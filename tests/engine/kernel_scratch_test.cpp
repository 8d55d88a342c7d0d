// Scratch memory of the kernels: lent by the thread's innermost scope and kept between calls,
// never to two calls at once, and memory of its own outside a scope.

#include "engine/kernel_scratch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>

namespace maridex {
namespace {

bool aligned(const void* data)
{
    return reinterpret_cast<std::uintptr_t>(data) % 64 == 0;
}

TEST(KernelScratch, AScopeLendsOneBlockToOneCallAtATime)
{
    const ScratchScope scope;
    void* first = nullptr;
    {
        const KernelScratch scratch(1000);
        first = scratch.data();
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(aligned(first));
        std::memset(first, 0xAB, 1000);
    }
    {
        // Smaller and equal asks are the same block; what an earlier call left is still there.
        const KernelScratch scratch(1000);
        EXPECT_EQ(scratch.data(), first);
        EXPECT_EQ(static_cast<unsigned char*>(scratch.data())[999], 0xAB);
        // Lent already: a second call at the same time has memory of its own.
        const KernelScratch second(1000);
        ASSERT_NE(second.data(), nullptr);
        EXPECT_NE(second.data(), first);
        EXPECT_TRUE(aligned(second.data()));
        std::memset(second.data(), 0, 1000);
    }
    // A larger ask grows the block, which is lent again afterwards.
    void* grown = nullptr;
    {
        const KernelScratch larger(1 << 20);
        ASSERT_NE(larger.data(), nullptr);
        std::memset(larger.data(), 0, 1 << 20);
        grown = larger.data();
        const ScratchScope inner;
        const KernelScratch fromInner(64);
        EXPECT_NE(fromInner.data(), grown);
    }
    const KernelScratch again(64);
    EXPECT_EQ(again.data(), grown);
}

TEST(KernelScratch, WithoutAScopeEachCallHasItsOwn)
{
    const KernelScratch first(4096);
    const KernelScratch second(4096);
    ASSERT_NE(first.data(), nullptr);
    ASSERT_NE(second.data(), nullptr);
    EXPECT_NE(first.data(), second.data());
    // Another thread's scope lends nothing here.
    std::thread other([] {
        const ScratchScope scope;
        const KernelScratch scratch(4096);
        EXPECT_NE(scratch.data(), nullptr);
    });
    other.join();
    const KernelScratch third(4096);
    EXPECT_NE(third.data(), nullptr);
}

}  // namespace
}  // namespace maridex
