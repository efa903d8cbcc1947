// Measures what the program holds in memory: the Windows heaps walked block by block, and the peak
// working set from the system, each taken between the product's calls.
#include "Memory.h"
#include "Contenders.h"
#include "PassStates.h"
#include "SaveSet.h"

#include "fileops/FolderListing.h"
#include "history/Layout.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>

namespace {

const long kKiB = 1024;
const DWORD kMaxHeaps = 64;
const char kKnownPicture[] = "0000.qpt";  // see make-save-sets.pl

long KiBRoundedUp(long bytes)
{
    return (bytes + kKiB - 1) / kKiB;
}

long PeakWorkingSetKiB()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return -1;
    return static_cast<long>(counters.PeakWorkingSetSize / kKiB);
}

// The path of a picture every set has; by name, since a find over the folder would add to the
// working set being measured.
bool KnownPicture(Path& path)
{
    return PictureCopy(path, kKnownPicture);
}

// Bytes in use in the process's Windows heaps, the C library's among them: what the program itself
// holds, apart from what the platform keeps on its own side.
long HeapBytesInUse()
{
    HANDLE heaps[kMaxHeaps];
    DWORD count = std::min(GetProcessHeaps(kMaxHeaps, heaps), kMaxHeaps);
    long inUse = 0;
    for (DWORD i = 0; i < count; ++i) {
        PROCESS_HEAP_ENTRY entry = {};
        HeapLock(heaps[i]);
        while (HeapWalk(heaps[i], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                inUse += static_cast<long>(entry.cbData);
        HeapUnlock(heaps[i]);
    }
    return inUse;
}

// Peak working set after one backup of each set, in a process that has done nothing else yet.
bool ProbeWorkingSets(const char* root, MemoryMeasures& memory)
{
    long peaks[kSetCount], heaps[kSetCount];
    for (int i = 0; i < kSetCount; ++i) {
        // Taken out first, so that the backup shows it really copied the pictures.
        Path picture;
        if (!UseSet(root, kSets[i]) || !KnownPicture(picture) || !DeleteFileA(picture) || !RunBackup()) {
            std::fprintf(stderr, "BackupToFolder could not back up set %s\n", kSets[i]);
            return false;
        }
        peaks[i] = PeakWorkingSetKiB();
        heaps[i] = HeapBytesInUse();
        if (GetFileAttributesA(picture) == INVALID_FILE_ATTRIBUTES) {
            std::fprintf(stderr, "BackupToFolder copied no pictures of set %s\n", kSets[i]);
            return false;
        }
    }
    memory.workingSetGrowthKiB = peaks[1] - peaks[0];
    memory.heapGrowthKiB = KiBRoundedUp(heaps[1] - heaps[0]);
    std::printf("peak working set, BackupToFolder: after S %ld KiB, after X %ld KiB (growth %ld KiB); "
                "Windows heaps in use after S %ld bytes, after X %ld bytes\n",
                peaks[0], peaks[1], memory.workingSetGrowthKiB, heaps[0], heaps[1]);
    std::fflush(stdout);
    return peaks[0] > 0;
}

// The listing that a backup of X holds while it walks the pictures, the largest it makes.
long ListingKiB(const char* root)
{
    Path copies;
    if (!UseSet(root, kSets[kSetX]) || !ComposePath(copies, kBackupFolder, "\\", kPictureSubfolder))
        return -1;
    FolderListing* listing = ReadFolderListing(copies);
    long bytes = static_cast<long>(FolderListingBytes(listing));
    ReleaseFolderListing(listing);
    return KiBRoundedUp(bytes);
}

// What a restore of X leaves in the Windows heaps, its listings among them: measured over a second
// restore, so that what the first call of anything allocates for good does not count.
bool ProbeRestoreHeap(const char* label, Run restore, long& growthKiB)
{
    if (!restore())
        return false;
    long before = HeapBytesInUse();
    if (!restore())
        return false;
    long after = HeapBytesInUse();
    growthKiB = KiBRoundedUp(after - before);
    std::printf("Windows heaps in use around a %s: before %ld bytes, after %ld bytes\n", label, before, after);
    std::fflush(stdout);
    return NoSafetyCopies();
}

}  // namespace

bool ProbeMemory(const char* root, MemoryMeasures& memory)
{
    if (!ProbeWorkingSets(root, memory))
        return false;
    memory.listingKiB = ListingKiB(root);
    std::printf("listing of X's copies of pictures, held while the backup walks them: %ld KiB\n", memory.listingKiB);
    return UseSet(root, kSets[kSetX]) && ProbeRestoreHeap("restore of X", RunRestore, memory.restoreHeapGrowthKiB);
}

bool ProbeGenerationRestoreHeap(MemoryMeasures& memory)
{
    if (!ProbeRestoreHeap("restore of a generation of X", RunGenerationRestore, memory.generationHeapGrowthKiB))
        return false;
    memory.generationMeasured = true;
    return true;
}

// Wine keeps a searched folder's whole listing on its own side of the process (about 48 bytes an
// entry, not given back after FindClose), and the working set counts it: 20,000 pictures put 0.2 to
// 1 MiB there. What the program itself keeps lives in the Windows heaps, so the growth target is
// judged there; the working set is reported beside it.
bool MemoryTargetsMet(const MemoryMeasures& memory)
{
    return memory.heapGrowthKiB <= kGrowthTargetKiB && memory.restoreHeapGrowthKiB <= kGrowthTargetKiB &&
           memory.generationHeapGrowthKiB <= kGrowthTargetKiB && memory.listingKiB >= 0 &&
           memory.listingKiB <= kListingTargetKiB;
}
