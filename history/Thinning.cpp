#include "Thinning.h"

#include "Chain.h"
#include "GenerationRecord.h"
#include "fileops/FolderListing.h"
#include "fileops/PathBuffer.h"
#include "fileops/Staging.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

// ---- The rule

// In FILETIME's units of 100 ns. Day 0 of FILETIME, 1 January 1601, was a Monday: whole weeks
// counted from it run from Monday to Sunday.
static const ULONGLONG kDay = 24ULL * 60 * 60 * 10000000;
static const ULONGLONG kWeek = 7 * kDay;
static const ULONGLONG kDailyDays = 30;    // before the first 24 hours, the newest of each day
static const ULONGLONG kWeeklyWeeks = 52;  // before those days, the newest of each week

static ULONGLONG Ticks(const FILETIME& time)
{
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The first 24 hours count back from the newest generation itself; the days and weeks before are
// calendar ones, of the clock that names the generation folders (FileTimeToLocalFileTime, which
// applies the zone's offset of today, as the naming did on its day), so that "the newest of each
// day" is the newest of the folders whose names show that date. Fixed boundaries also keep the
// choice stable: the newest of a day stays its newest as later backups come. Periods counted back
// from the newest would slide with every backup: two kept generations that a slide puts into one
// period would lose the older one, and the next slide could leave the period before with none.
void ChooseKeptGenerations(const FILETIME localTaken[], size_t count, bool keep[])
{
    if (count == 0)
        return;
    ULONGLONG newest = Ticks(localTaken[0]);
    ULONGLONG newestDay = newest / kDay;
    ULONGLONG firstWeek = (newestDay - kDailyDays - 1) * kDay / kWeek;  // the week of the day before those
    ULONGLONG previousDay = ~0ULL;
    ULONGLONG previousWeek = ~0ULL;
    for (size_t i = 0; i < count; ++i) {
        ULONGLONG taken = Ticks(localTaken[i]);
        ULONGLONG day = taken / kDay;
        ULONGLONG week = taken / kWeek;
        keep[i] = false;
        if (taken + kDay > newest) {
            keep[i] = true;
        } else if (day + kDailyDays >= newestDay) {
            keep[i] = day != previousDay;
            previousDay = day;
        } else if (week + kWeeklyWeeks > firstWeek) {
            keep[i] = week != previousWeek;
            previousWeek = week;
        }
    }
}

// ---- The files of a generation

// Each move is on the disk before the next step, so that a power cut keeps their order.
static const DWORD kMergeFlags = MOVEFILE_WRITE_THROUGH;

static bool SameTime(const FILETIME& left, const FILETIME& right)
{
    return CompareFileTime(&left, &right) == 0;
}

static bool ComposeCopyPath(char* out, const char* generation, const RecordEntry& entry)
{
    return ComposePath(out, generation, LayoutAreaFolders[entry.area], entry.name);
}

static bool HoldsCopy(const char* generation, const RecordEntry& entry)
{
    char path[PathBufferSize];
    WIN32_FIND_DATAA file;
    return ComposeCopyPath(path, generation, entry) && FindOneFile(path, file);
}

static bool HoldsCopyAsListed(const char* generation, const RecordEntry& entry)
{
    char path[PathBufferSize];
    WIN32_FIND_DATAA file;
    return ComposeCopyPath(path, generation, entry) && FindOneFile(path, file) && EntryMatchesFile(entry, file);
}

static bool MoveCopy(const char* from, const char* to, const RecordEntry& entry)
{
    char source[PathBufferSize];
    char destination[PathBufferSize];
    return ComposeCopyPath(source, from, entry) && ComposeCopyPath(destination, to, entry) &&
           MoveIntoPlace(source, destination, kMergeFlags);
}

// What the older neighbour's backup took from the removed generation: an own copy of a name that
// the neighbour neither holds nor lists as added.
static bool NeededByOlder(const RecordEntry& entry, const GenerationRecord& older)
{
    return entry.kind == kOwnCopy && !FindRecordEntry(older, entry.area, entry.name);
}

// ---- Removing a generation
//
// The steps, each on the disk before the next (History.h names the states they leave):
//   1. the removal marker, written and flushed: the generation is no longer listed;
//   2. each copy that the older neighbour needs, moved into it by a rename;
//   3. the neighbour's new record (its own entries, what it took, the names the removed one's
//      next backup added, and the removed one's next), written beside, flushed, renamed into place;
//   4. the removed generation's listed copies deleted, then its record, then the marker; its
//      folders go when nothing else is left in them.
// A removal whose moves fail puts the moved copies back and deletes the marker: the generation is
// whole again. A removal ended anywhere is finished by the next run: before step 3 the neighbour is
// found by its record's next, which is the removed one's time; after it, there is nothing to move.

static bool MarkRemoval(const char* generation)
{
    char marker[PathBufferSize];
    return ComposePath(marker, generation, kRemovalMarkerName) && WriteFlushedFile(marker, "", 0);
}

// Before the marker: every copy to move is there as listed. (A file of the same name in the older
// one, which is not its own, stops its move; the merge is then undone. Looking for it first would
// cost a read of that folder per name under Wine.)
static bool CanMerge(const char* generation, const GenerationRecord& record, const GenerationRecord& olderRecord)
{
    for (size_t i = 0; i < record.count; ++i) {
        const RecordEntry& entry = record.entries[i];
        if (NeededByOlder(entry, olderRecord) && !HoldsCopyAsListed(generation, entry))
            return false;
    }
    return true;
}

// Steps 2 and 3; a move that an ended run made already is not made again.
static bool MergeInto(const char* generation, const GenerationRecord& record, const char* older,
                      const GenerationRecord& olderRecord)
{
    GenerationRecord merged = olderRecord;
    merged.entries = nullptr;
    merged.count = 0;
    if (!ReserveRecordEntries(merged, olderRecord.count + record.count))
        return false;
    if (olderRecord.count)
        std::memcpy(merged.entries, olderRecord.entries, olderRecord.count * sizeof(RecordEntry));
    merged.count = olderRecord.count;
    char folder[PathBufferSize];
    for (int area = 1; area < LayoutAreaCount; ++area) {
        if (ComposePath(folder, older, LayoutAreaFolders[area]))
            CreateDirectoryA(folder, nullptr);
    }
    bool moved = true;
    for (size_t i = 0; i < record.count && moved; ++i) {
        const RecordEntry& entry = record.entries[i];
        if (FindRecordEntry(olderRecord, entry.area, entry.name))
            continue;  // what the older backup held of that name, its own record says
        if (entry.kind == kOwnCopy)
            moved = HoldsCopy(generation, entry) ? MoveCopy(generation, older, entry) : HoldsCopy(older, entry);
        merged.entries[merged.count++] = entry;
    }
    merged.next = record.next;
    bool written = moved && WriteGenerationRecord(older, merged);
    ReleaseGenerationRecord(merged);
    return written;
}

// A merge that failed undone: what was moved goes back, and the generation is whole again.
static void UndoMerge(const char* generation, const GenerationRecord& record, const char* older,
                      const GenerationRecord& olderRecord)
{
    bool back = true;
    for (size_t i = 0; i < record.count; ++i) {
        const RecordEntry& entry = record.entries[i];
        if (NeededByOlder(entry, olderRecord) && !HoldsCopy(generation, entry) && HoldsCopy(older, entry))
            back = MoveCopy(older, generation, entry) && back;
    }
    char marker[PathBufferSize];
    if (back && ComposePath(marker, generation, kRemovalMarkerName))
        DeleteAnyFile(marker);
}

// Step 4: only what the generation's layout holds. With record null, the record went already.
static void DeleteLeftovers(const char* generation, const GenerationRecord* record)
{
    char path[PathBufferSize];
    for (size_t i = 0; record && i < record->count; ++i) {
        if (record->entries[i].kind == kOwnCopy && ComposeCopyPath(path, generation, record->entries[i]))
            DeleteAnyFile(path);
    }
    for (const char* name : HistoryFiles) {
        if (ComposePath(path, generation, name))
            DeleteAnyFile(path);
    }
    RemoveGenerationFolders(generation);
}

// Steps 2 to 4 for a marked generation; older is null when it has no older neighbour, or when
// the neighbour took what it needs already.
static bool CompleteRemoval(const char* generation, const GenerationRecord& record, const char* older,
                            const GenerationRecord* olderRecord)
{
    if (older && !MergeInto(generation, record, older, *olderRecord)) {
        UndoMerge(generation, record, older, *olderRecord);
        return false;
    }
    DeleteLeftovers(generation, &record);
    return true;
}

// Merged into older only when that one's record links to it.
bool RemoveGeneration(const char* generation, const char* older)
{
    GenerationRecord record;
    if (!ReadGenerationRecord(generation, record))
        return false;
    GenerationRecord olderRecord = {};
    bool removable = !older || (ReadGenerationRecord(older, olderRecord) && SameTime(olderRecord.next, record.taken) &&
                                CanMerge(generation, record, olderRecord));
    bool removed = removable && MarkRemoval(generation) &&
                   CompleteRemoval(generation, record, older, older ? &olderRecord : nullptr);
    ReleaseGenerationRecord(olderRecord);
    ReleaseGenerationRecord(record);
    return removed;
}

// ---- After a backup

static bool LocalTimes(const ChainLink* links, const size_t* linked, size_t count, FILETIME* local)
{
    for (size_t i = 0; i < count; ++i) {
        if (!FileTimeToLocalFileTime(&links[linked[i]].taken, &local[i]))
            return false;
    }
    return true;
}

void ThinHistory(const char* prefix)
{
    ChainLink* links;
    size_t count;
    if (!ReadGenerationChain(prefix, &links, &count) || count == 0)
        return;
    // Only the generations reached through the links: one that a broken chain leaves out is no
    // one's to judge.
    size_t* linked = static_cast<size_t*>(std::malloc(count * sizeof(size_t)));
    FILETIME* local = static_cast<FILETIME*>(std::malloc(count * sizeof(FILETIME)));
    bool* keep = static_cast<bool*>(std::malloc(count * sizeof(bool)));
    size_t linkedCount = 0;
    for (size_t i = 0; linked && i < count; ++i) {
        if (links[i].linked)
            linked[linkedCount++] = i;
    }
    if (linked && local && keep && LocalTimes(links, linked, linkedCount, local)) {
        ChooseKeptGenerations(local, linkedCount, keep);
        // Oldest first, so that every removal merges into a generation that stays.
        const char* older = nullptr;
        for (size_t i = linkedCount; i-- > 0;) {
            const char* generation = links[linked[i]].prefix;
            if (keep[i] || !RemoveGeneration(generation, older))
                older = generation;
        }
    }
    std::free(keep);
    std::free(local);
    std::free(linked);
    std::free(links);
}

// ---- After an ended run

// The whole generation whose record's next is taken: the neighbour that a removal not yet past
// step 3 merges into. False when there is none.
static bool FindOlderNeighbour(const char* prefix, const FILETIME& taken, char* older)
{
    ChainLink* links;
    size_t count;
    older[0] = '\0';
    if (!ReadGenerationChain(prefix, &links, &count))
        return false;
    for (size_t i = 0; i < count && !older[0]; ++i) {
        if (SameTime(links[i].next, taken))
            ComposePath(older, links[i].prefix, "");
    }
    std::free(links);
    return older[0] != '\0';
}

void FinishInterruptedRemoval(const char* prefix, const char* generation)
{
    GenerationRecord record;
    if (!ReadGenerationRecord(generation, record)) {
        DeleteLeftovers(generation, nullptr);  // past the record's deletion: only the marker is left
        return;
    }
    char older[PathBufferSize];
    GenerationRecord olderRecord = {};
    bool merging = FindOlderNeighbour(prefix, record.taken, older) && ReadGenerationRecord(older, olderRecord);
    CompleteRemoval(generation, record, merging ? older : nullptr, merging ? &olderRecord : nullptr);
    ReleaseGenerationRecord(olderRecord);
    ReleaseGenerationRecord(record);
}
