// Blocks for large tables: aligned to their size, all of them usable, given back whole.
#include "platform/HugePageBlocks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

TEST(HugePageBlocks, ABlockIsAlignedToItsSizeAndUsableToItsEnd)
{
    void* blocks[3] = {};
    for (void*& block : blocks) {
        block = allocateHugePageBlock();
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kHugePageBlockSize, 0U);
        auto* bytes = static_cast<unsigned char*>(block);
        // Fresh memory reads as zeros; each block keeps what was written to it.
        EXPECT_EQ(bytes[0], 0);
        EXPECT_EQ(bytes[kHugePageBlockSize - 1], 0);
        std::memset(bytes, static_cast<int>(&block - blocks) + 1, kHugePageBlockSize);
    }
    for (int i = 0; i < 3; ++i) {
        const auto* bytes = static_cast<const unsigned char*>(blocks[i]);
        EXPECT_EQ(bytes[0], i + 1);
        EXPECT_EQ(bytes[kHugePageBlockSize / 2], i + 1);
        EXPECT_EQ(bytes[kHugePageBlockSize - 1], i + 1);
    }
    for (void* block : blocks)
        freeHugePageBlock(block);
    freeHugePageBlock(nullptr);
}
