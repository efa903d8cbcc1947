#include "NameBlocks.h"

#include <cstdlib>
#include <cstring>

char* TakeNameBytes(NameBlocks& blocks, size_t bytes)
{
    if (bytes > kNameBlockBytes)
        return nullptr;
    NameBlock* block = blocks.newest;
    if (!block || block->used + bytes > kNameBlockBytes) {
        block = static_cast<NameBlock*>(std::malloc(sizeof(NameBlock) + kNameBlockBytes));
        if (!block)
            return nullptr;
        block->next = blocks.newest;
        block->used = 0;
        blocks.newest = block;
        blocks.bytes += sizeof(NameBlock) + kNameBlockBytes;
    }
    char* piece = BlockBytes(block) + block->used;
    block->used += bytes;
    return piece;
}

const char* KeepName(NameBlocks& blocks, const char* name)
{
    size_t bytes = std::strlen(name) + 1;
    char* kept = TakeNameBytes(blocks, bytes);
    if (kept)
        std::memcpy(kept, name, bytes);
    return kept;
}

void ReleaseNameBlocks(NameBlocks& blocks)
{
    while (NameBlock* block = blocks.newest) {
        blocks.newest = block->next;
        std::free(block);
    }
    blocks.bytes = 0;
}
