#include "History.h"

#include "Chain.h"
#include "GenerationRecord.h"
#include "Thinning.h"
#include "fileops/CopyFailures.h"
#include "fileops/FileSet.h"
#include "fileops/FolderWalk.h"
#include "fileops/Staging.h"
#include "fileops/Stamp.h"
#include "host/HostFiles.h"

#include <cstdlib>
#include <cstring>

static const char kNewBackupTimeName[] = "Hollowkeep backup time, new";

// Each move is on the disk before the next, so that a power cut keeps their order.
static const DWORD kUndoFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;

// ---- The folder's time

// Written beside, then renamed over the old one: the time is the old or the new, never torn.
static bool WriteTimeFile(const char* prefix, const FILETIME& time)
{
    char path[PathBufferSize];
    char newPath[PathBufferSize];
    if (!ComposePath(path, prefix, kBackupTimeName) || !ComposePath(newPath, prefix, kNewBackupTimeName))
        return false;
    if (WriteFlushedFile(newPath, &time, sizeof time) && MoveIntoPlace(newPath, path, kUndoFlags))
        return true;
    DeleteAnyFile(newPath);
    return false;
}

// ---- Making a generation, and undoing it

// What the generation's staging folders hold are copies being kept, never whole ones.
static void ClearKeptCopiesUnderWay(const char* generation)
{
    char keptDir[PathBufferSize];
    for (int area = 0; area < LayoutAreaCount; ++area) {
        if (ComposeAreaDir(keptDir, generation, area))
            ClearStaging(keptDir);
    }
}

// Every name that the backup added goes, unless a copy of that name was kept too; then every kept
// copy back into its place (over the same bytes, for one copied while its earlier copy still
// stands). The journal goes last, so that an undo ended half way is done again.
static bool UndoMaking(const char* prefix, const char* generation)
{
    char journal[PathBufferSize];
    char path[PathBufferSize];
    char from[PathBufferSize];
    JournalEntry* added = nullptr;
    size_t addedCount = 0;
    if (!ComposePath(journal, generation, kJournalName))
        return false;
    ReadJournal(journal, &added, &addedCount);
    for (size_t i = 0; i < addedCount; ++i) {
        int area = added[i].area < LayoutAreaCount ? added[i].area : static_cast<int>(kTopArea);
        char keptDir[PathBufferSize];
        if (ComposeAreaDir(keptDir, generation, area) && !PresentIn(keptDir, added[i].name) &&
            ComposePath(path, prefix, LayoutAreaFolders[area], added[i].name))
            DeleteAnyFile(path);
    }
    std::free(added);
    bool whole = true;
    for (int area = 0; area < LayoutAreaCount && whole; ++area) {
        char keptDir[PathBufferSize];
        char placeDir[PathBufferSize];
        if (!ComposeAreaDir(keptDir, generation, area) || !ComposeAreaDir(placeDir, prefix, area))
            return false;
        whole = ForEachFile(keptDir, [&](const WIN32_FIND_DATAA& kept) {
            if (area == kTopArea && IsHistoryFile(kept.cFileName))
                return true;
            bool back = ComposePath(from, keptDir, kept.cFileName) && ComposePath(path, placeDir, kept.cFileName) &&
                        MoveIntoPlace(from, path, kUndoFlags);
            if (!back)
                NoteCopyFailure(kept.cFileName);
            return back;
        });
    }
    if (!whole)
        return false;
    ClearKeptCopiesUnderWay(generation);
    char newRecord[PathBufferSize];
    if (ComposePath(newRecord, generation, kNewRecordName))
        DeleteAnyFile(newRecord);  // a record that was never renamed into place
    DeleteAnyFile(journal);
    RemoveGenerationFolders(generation);
    char earlier[PathBufferSize];
    if (ComposeEarlierBackups(earlier, prefix))
        RemoveDirectoryA(earlier);  // goes only when no generation is left
    return true;
}

static void ComposeKeeping(NewGeneration& generation, HANDLE journal)
{
    for (int area = 0; area < LayoutAreaCount; ++area) {
        ComposeAreaDir(generation.keepDirs[area], generation.prefix, area);
        generation.keeping[area].keepDir = generation.keepDirs[area];
        generation.keeping[area].area = static_cast<unsigned char>(area);
        generation.keeping[area].by = area == kTopArea ? kKeepByMove : kKeepByCopy;
        generation.keeping[area].journal = journal;
    }
}

// The generation's folder, named for when the folder's backup was taken, with its journal first:
// from then on an ended backup is undone.
static bool MakeGenerationFolder(const char* prefix, NewGeneration& generation)
{
    char earlier[PathBufferSize];
    FILETIME local;
    SYSTEMTIME parts;
    char stamp[StampSize];
    if (!ComposeEarlierBackups(earlier, prefix) || !FileTimeToLocalFileTime(&generation.taken, &local) ||
        !FileTimeToSystemTime(&local, &parts))
        return false;
    ComposeStamp(parts, stamp);
    CreateDirectoryA(earlier, nullptr);
    if (!CreateNumberedFolder(earlier, "", stamp, generation.prefix))
        return false;
    char journal[PathBufferSize];
    HANDLE file = ComposePath(journal, generation.prefix, kJournalName) ? CreateJournal(journal)
                                                                         : INVALID_HANDLE_VALUE;
    if (file == INVALID_HANDLE_VALUE) {
        RemoveDirectoryA(generation.prefix);
        return false;
    }
    ComposeKeeping(generation, file);
    bool made = true;
    for (int area = 1; area < LayoutAreaCount && made; ++area)
        made = CreateDirectoryA(generation.keepDirs[area], nullptr) != FALSE;
    return made;
}

bool BeginGeneration(const char* prefix, NewGeneration& generation)
{
    std::memset(&generation, 0, sizeof generation);
    for (Keeping& keeping : generation.keeping)
        keeping.journal = INVALID_HANDLE_VALUE;
    GetSystemTimeAsFileTime(&generation.now);
    if (!ReadBackupTime(prefix, generation.taken))
        return true;  // nothing there to keep
    if (MakeGenerationFolder(prefix, generation))
        return true;
    NoteCopyFailure(generation.prefix[0] ? generation.prefix : kEarlierBackupsFolder);
    UndoGeneration(prefix, generation);
    return false;
}

static void CloseJournal(NewGeneration& generation)
{
    HANDLE journal = generation.keeping[kTopArea].journal;
    if (journal != INVALID_HANDLE_VALUE && journal != nullptr)
        CloseHandle(journal);
    for (Keeping& keeping : generation.keeping)
        keeping.journal = INVALID_HANDLE_VALUE;
}

void UndoGeneration(const char* prefix, NewGeneration& generation)
{
    CloseJournal(generation);
    if (generation.prefix[0] && !UndoMaking(prefix, generation.prefix))
        NoteCopyFailure(generation.prefix);
}

// ---- Finishing a generation

// Room grows by doubling, so that a generation of every copy of a large folder is not copied over
// and over as it grows; capacity is how many entries it has room for.
static bool AddEntry(GenerationRecord& record, size_t& capacity, RecordEntryKind kind, int area, const char* name,
                     const WIN32_FIND_DATAA* file)
{
    const size_t kFirstRoom = 16;
    if (record.count == capacity) {
        size_t more = capacity ? capacity : kFirstRoom;
        if (!ReserveRecordEntries(record, more))
            return false;
        capacity += more;
    }
    RecordEntry& entry = record.entries[record.count];
    std::memset(&entry, 0, sizeof entry);
    entry.kind = kind;
    entry.area = static_cast<LayoutArea>(area);
    if (!ComposeText(entry.name, sizeof entry.name, name, ""))
        return false;
    if (file)
        SetEntryFile(entry, *file);
    ++record.count;
    return true;
}

// What the generation holds, and what the journal says the backup added: a name noted but never
// placed (its copy failed after) is not in the folder, and so not added.
static bool ComposeRecord(const char* prefix, const NewGeneration& generation, GenerationRecord& record)
{
    std::memset(&record, 0, sizeof record);
    record.taken = generation.taken;
    record.next = generation.now;
    size_t capacity = 0;
    bool whole = true;
    for (int area = 0; area < LayoutAreaCount && whole; ++area) {
        whole = ForEachFile(generation.keepDirs[area], [&](const WIN32_FIND_DATAA& kept) {
            return (area == kTopArea && IsHistoryFile(kept.cFileName)) ||
                   AddEntry(record, capacity, kOwnCopy, area, kept.cFileName, &kept);
        });
    }
    SortRecordEntries(record);
    GenerationRecord ownCopies = record;
    char journal[PathBufferSize];
    JournalEntry* added = nullptr;
    size_t addedCount = 0;
    whole = whole && ComposePath(journal, generation.prefix, kJournalName) &&
            ReadJournal(journal, &added, &addedCount);
    for (size_t i = 0; i < addedCount && whole; ++i) {
        int area = added[i].area;
        char placeDir[PathBufferSize];
        if (area >= LayoutAreaCount || !ComposeAreaDir(placeDir, prefix, area) ||
            !PresentIn(placeDir, added[i].name) ||
            FindRecordEntry(ownCopies, static_cast<LayoutArea>(area), added[i].name))
            continue;
        whole = AddEntry(record, capacity, kAddedByNext, area, added[i].name, nullptr);
        ownCopies.entries = record.entries;  // the array may have moved as it grew
    }
    std::free(added);
    return whole;
}

static bool HoldsNothing(const GenerationRecord& record)
{
    return record.count == 0;
}

bool FinishGeneration(const char* prefix, NewGeneration& generation)
{
    if (!generation.prefix[0]) {
        // The folder's first backup: its time, once it holds one.
        FILETIME newest;
        if (ReadBackupTime(prefix, newest))
            WriteTimeFile(prefix, generation.now);
        return true;
    }
    CloseJournal(generation);
    // A core set left waiting for the next run keeps the generation making, for that run to settle.
    if (FileSetUnfinished(prefix))
        return true;
    // A whole generation holds no staging folder, so that thinning can remove it.
    ClearKeptCopiesUnderWay(generation.prefix);
    GenerationRecord record;
    bool composed = ComposeRecord(prefix, generation, record);
    if (composed && HoldsNothing(record)) {
        ReleaseGenerationRecord(record);
        return UndoMaking(prefix, generation.prefix);
    }
    bool written = composed && WriteGenerationRecord(generation.prefix, record);
    ReleaseGenerationRecord(record);
    if (!written) {
        NoteCopyFailure(kRecordName);
        UndoGeneration(prefix, generation);
        return false;
    }
    WriteTimeFile(prefix, generation.now);
    char journal[PathBufferSize];
    if (ComposePath(journal, generation.prefix, kJournalName))
        DeleteAnyFile(journal);
    return true;
}

// ---- Recovery

// A record renamed into place before the folder's time was set: the time catches up.
static void CatchUpFolderTime(const char* prefix)
{
    ChainLink* links;
    size_t count;
    if (!ReadGenerationChain(prefix, &links, &count))
        return;
    FILETIME folderTime;
    bool timed = ReadTimeFile(prefix, folderTime);
    if (count > 0 && (!timed || CompareFileTime(&links[0].next, &folderTime) > 0))
        WriteTimeFile(prefix, links[0].next);
    std::free(links);
}

bool RecoverHistory(const char* prefix)
{
    char earlier[PathBufferSize];
    if (!ComposeEarlierBackups(earlier, prefix))
        return false;
    char making[PathBufferSize] = "";
    ForEachFolder(earlier, [&](const char* generation) {
        if (!making[0] && StateOf(generation) == kMaking)
            ComposePath(making, generation, "");
    });
    FILETIME created[CoreFileCount];
    if (RecoverFileSet(prefix, CoreFiles, CoreFileCount, created, making[0] ? making : nullptr) != CoreFileCount)
        return false;
    char folder[PathBufferSize];
    for (int area = 0; area < LayoutAreaCount; ++area) {
        if (ComposeAreaDir(folder, prefix, area))
            ClearStaging(folder);
    }
    bool undone = true;
    ForEachFolder(earlier, [&](const char* generation) {
        char journal[PathBufferSize];
        switch (StateOf(generation)) {
        case kMaking:
            undone = UndoMaking(prefix, generation) && undone;
            break;
        case kWhole:
            if (ComposePath(journal, generation, kJournalName) && Present(journal))
                DeleteAnyFile(journal);
            break;
        case kForeign:
            RemoveGenerationFolders(generation);  // a backup ended before its journal: empty folders
            break;
        case kBeingRemoved:
            FinishInterruptedRemoval(prefix, generation);
            break;
        }
    });
    if (!undone)
        return false;
    CatchUpFolderTime(prefix);
    return true;
}
