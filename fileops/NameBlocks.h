// Names (or small records with their names) carved one after another out of 64 KiB blocks, and
// freed together: a few allocations for thousands of files, and no copying as they come.
#pragma once
#include <cstddef>

const size_t kNameBlockBytes = 64 * 1024;

struct NameBlock {
    NameBlock* next;  // the one before it
    size_t used;      // bytes carved after this header, piece after piece with no gap
};
// Zeroed to begin with.
struct NameBlocks {
    NameBlock* newest;  // null until the first piece
    size_t bytes;       // all the blocks together, headers included
};

// bytes more after what the newest block holds (a new block when it is full); null when no
// memory can be had, or for more than a block. A block begins as malloc aligns; a caller that
// carves records pads each to their alignment.
char* TakeNameBytes(NameBlocks& blocks, size_t bytes);
// A copy of name, null as TakeNameBytes.
const char* KeepName(NameBlocks& blocks, const char* name);
inline char* BlockBytes(NameBlock* block) { return reinterpret_cast<char*>(block + 1); }
void ReleaseNameBlocks(NameBlocks& blocks);
