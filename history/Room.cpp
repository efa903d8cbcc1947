#include "Room.h"

#include "Chain.h"
#include "GenerationRecord.h"
#include "Thinning.h"
#include "host/HostFiles.h"

#include <cstdlib>

bool ReadFreeBytes(const char* path, ULONGLONG& freeBytes)
{
    ULARGE_INTEGER available, total, totalFree;
    if (!GetDiskFreeSpaceExA(path, &available, &total, &totalFree))
        return false;
    freeBytes = available.QuadPart;
    return true;
}

bool LeavesFloor(ULONGLONG freeBytes, ULONGLONG floor, ULONGLONG need)
{
    return freeBytes >= floor && freeBytes - floor >= need;
}

size_t ChooseGivenUp(ULONGLONG freeBytes, ULONGLONG floor, ULONGLONG need, const ULONGLONG frees[], size_t count)
{
    for (size_t givenUp = 0;; ++givenUp) {
        if (LeavesFloor(freeBytes, floor, need))
            return givenUp;
        if (givenUp == count)
            return kNoRoomEnough;
        freeBytes += frees[givenUp];
    }
}

static ULONGLONG Bytes(DWORD high, DWORD low)
{
    return (static_cast<ULONGLONG>(high) << 32) | low;
}

// What the generation's own copies take: what its removal frees when nothing older needs them.
static ULONGLONG OwnBytes(const char* generation)
{
    GenerationRecord record;
    if (!ReadGenerationRecord(generation, record))
        return 0;
    ULONGLONG bytes = 0;
    for (size_t i = 0; i < record.count; ++i) {
        if (record.entries[i].kind == kOwnCopy)
            bytes += Bytes(record.entries[i].sizeHigh, record.entries[i].sizeLow);
    }
    ReleaseGenerationRecord(record);
    return bytes;
}

// The generations that the folder's time reaches, oldest first, as indices into links.
static size_t LinkedOldestFirst(const ChainLink* links, size_t count, size_t* linked)
{
    size_t found = 0;
    for (size_t i = count; i-- > 0;) {
        if (links[i].linked)
            linked[found++] = i;
    }
    return found;
}

// The oldest one is removed with nothing to merge into: no older backup needs its copies, and the
// newer ones never did. Freed sizes are the copies' bytes, never more than the disk gives back.
bool MakeRoom(const char* prefix, ULONGLONG floor, ULONGLONG need)
{
    ULONGLONG freeBytes;
    // Unknown free space is no reason to stop: a disk that fills fails the backup as it always has.
    if (!ReadFreeBytes(prefix, freeBytes) || LeavesFloor(freeBytes, floor, need))
        return true;
    ChainLink* links;
    size_t count;
    if (!ReadGenerationChain(prefix, &links, &count))
        return false;
    size_t* linked = static_cast<size_t*>(std::malloc((count ? count : 1) * sizeof(size_t)));
    ULONGLONG* frees = static_cast<ULONGLONG*>(std::malloc((count ? count : 1) * sizeof(ULONGLONG)));
    size_t givenUp = kNoRoomEnough;
    if (linked && frees) {
        size_t oldest = LinkedOldestFirst(links, count, linked);
        for (size_t k = 0; k < oldest; ++k)
            frees[k] = OwnBytes(links[linked[k]].prefix);
        givenUp = ChooseGivenUp(freeBytes, floor, need, frees, oldest);
    }
    bool removed = givenUp != kNoRoomEnough;
    for (size_t k = 0; removed && k < givenUp; ++k)
        removed = RemoveGeneration(links[linked[k]].prefix, nullptr);
    std::free(frees);
    std::free(linked);
    std::free(links);
    // The disk has the last word: a removal that freed less than its record said is followed by
    // the next oldest.
    return removed && MakeRoom(prefix, floor, need);
}

void MeasureHistory(const char* prefix, HistorySize& size)
{
    size = HistorySize();
    CoreSetStamp newest;
    ReadCoreSetStamp(prefix, newest);
    if (!newest.whole)
        return;
    size.backups = 1;
    for (int i = 0; i < CoreFileCount; ++i)
        size.bytes += Bytes(newest.sizeHigh[i], newest.sizeLow[i]);
    ChainLink* links;
    size_t count;
    if (!ReadGenerationChain(prefix, &links, &count))
        return;
    for (size_t i = 0; i < count; ++i) {
        if (links[i].linked) {
            ++size.backups;
            size.bytes += OwnBytes(links[i].prefix);
        }
    }
    std::free(links);
}
