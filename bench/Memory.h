// The bench's memory measures and their targets: the peak working set and the Windows heaps after a
// backup of each set, the listing of X's copies of pictures, and what restores leave in the heaps.
#pragma once

struct MemoryMeasures {
    long workingSetGrowthKiB;      // the peak working set after a backup of X over that after S
    long heapGrowthKiB;            // the heaps' bytes in use after a backup of X over those after S
    long listingKiB;               // -1 when it could not be read
    long restoreHeapGrowthKiB;     // left by a restore of X
    long generationHeapGrowthKiB;  // left by a restore of a generation of X, once measured
    bool generationMeasured;
};

// First of all in the process, on the backup folders equal to their hosts: a backup of each set,
// the listing, and a restore of X, each printed. False when one failed.
bool ProbeMemory(const char* root, MemoryMeasures& memory);
// Around a restore of the generation of X found in the set in use.
bool ProbeGenerationRestoreHeap(MemoryMeasures& memory);

const long kGrowthTargetKiB = 64;     // each heap growth
const long kListingTargetKiB = 2048;  // the listing, the largest a backup holds
bool MemoryTargetsMet(const MemoryMeasures& memory);
