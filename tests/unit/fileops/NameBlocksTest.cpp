#include "fileops/NameBlocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Enough names for several blocks: each kept whole where it was carved, none across a block's end.
TEST(NameBlocks, KeepsEveryNameWholeAcrossBlocksAndRefusesMoreThanABlock)
{
    NameBlocks blocks = {};
    std::vector<const char*> kept;
    for (int i = 0; i < 20000; ++i)
        kept.push_back(KeepName(blocks, ("picture " + std::to_string(i) + ".qpt").c_str()));
    size_t count = 0;
    for (NameBlock* block = blocks.newest; block; block = block->next) {
        ++count;
        EXPECT_LE(block->used, kNameBlockBytes);
    }
    EXPECT_GT(count, 3u);
    EXPECT_EQ(count * (sizeof(NameBlock) + kNameBlockBytes), blocks.bytes);
    for (int i = 0; i < 20000; ++i)
        ASSERT_STREQ(("picture " + std::to_string(i) + ".qpt").c_str(), kept[i]);

    EXPECT_NE(nullptr, TakeNameBytes(blocks, kNameBlockBytes));
    EXPECT_EQ(nullptr, TakeNameBytes(blocks, kNameBlockBytes + 1));
    ReleaseNameBlocks(blocks);
    EXPECT_EQ(nullptr, blocks.newest);
    EXPECT_EQ(0u, blocks.bytes);
}
