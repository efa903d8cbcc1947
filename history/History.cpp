#include "History.h"

#include "Chain.h"
#include "Checksums.h"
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

// How the generation keeps an area's replaced copies: the top's few large files moved, the many
// names of the others copied (Keeping.h).
static KeepBy KeepByOf(int area)
{
    return area == kTopArea ? kKeepByMove : kKeepByCopy;
}

// The journal's notes in the order that FindNote searches.
static int NoteOrder(const void* left, const void* right)
{
    const JournalEntry& a = *static_cast<const JournalEntry*>(left);
    const JournalEntry& b = *static_cast<const JournalEntry*>(right);
    if (a.note != b.note)
        return a.note - b.note;
    if (a.area != b.area)
        return a.area - b.area;
    return std::strcmp(a.name, b.name);
}

static bool FindNote(const JournalEntry* notes, size_t count, JournalNote note, int area, const char* name)
{
    JournalEntry key;
    key.note = note;
    key.area = static_cast<unsigned char>(area);
    if (!ComposeText(key.name, sizeof key.name, name, ""))
        return false;
    return std::bsearch(&key, notes, count, sizeof key, NoteOrder) != nullptr;
}

// A copy kept by copy counts once the journal notes it whole: before that it may be cut short, and
// its earlier copy is still in place. A journal that does not say it notes them comes from a run
// that kept every copy by moving it.
static bool KeptWhole(const JournalEntry* notes, size_t count, int area, const char* name)
{
    return KeepByOf(area) == kKeepByMove || !FindNote(notes, count, kCopiesNoted, 0, kCopiesNotedMark) ||
           FindNote(notes, count, kCopyKept, area, name);
}

// Every name that the backup added goes, unless a copy of that name was kept too; then every kept
// copy back into its place (over the same bytes, for one copied while its earlier copy still
// stands), but for one that the journal does not note whole, which goes. The journal goes last, so
// that an undo ended half way is done again.
static bool UndoMaking(const char* prefix, const char* generation)
{
    char journal[PathBufferSize];
    char path[PathBufferSize];
    char from[PathBufferSize];
    JournalEntry* notes = nullptr;
    size_t noteCount = 0;
    if (!ComposePath(journal, generation, kJournalName))
        return false;
    // Without its notes nothing tells which kept copies are whole: the undo waits for a next run.
    // A generation without a journal has kept nothing: the journal comes first.
    if (Present(journal) && !ReadJournal(journal, &notes, &noteCount)) {
        NoteCopyFailure(kJournalName);
        return false;
    }
    for (size_t i = 0; i < noteCount; ++i) {
        int area = notes[i].area < LayoutAreaCount ? notes[i].area : static_cast<int>(kTopArea);
        char keptDir[PathBufferSize];
        if (notes[i].note == kNameAdded && ComposeAreaDir(keptDir, generation, area) &&
            !PresentIn(keptDir, notes[i].name) && ComposePath(path, prefix, LayoutAreaFolders[area], notes[i].name))
            DeleteAnyFile(path);
    }
    if (noteCount > 1)
        std::qsort(notes, noteCount, sizeof *notes, NoteOrder);
    bool whole = true;
    for (int area = 0; area < LayoutAreaCount && whole; ++area) {
        char keptDir[PathBufferSize];
        char placeDir[PathBufferSize];
        if (!ComposeAreaDir(keptDir, generation, area) || !ComposeAreaDir(placeDir, prefix, area)) {
            whole = false;
            break;
        }
        whole = ForEachFile(keptDir, [&](const WIN32_FIND_DATAA& kept) {
            if (area == kTopArea && IsHistoryFile(kept.cFileName))
                return true;
            if (!ComposePath(from, keptDir, kept.cFileName))
                return false;
            if (!KeptWhole(notes, noteCount, area, kept.cFileName)) {
                DeleteAnyFile(from);
                return true;
            }
            bool back = ComposePath(path, placeDir, kept.cFileName) && MoveIntoPlace(from, path, kUndoFlags);
            if (!back)
                NoteCopyFailure(kept.cFileName);
            return back;
        });
    }
    std::free(notes);
    if (!whole)
        return false;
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
        generation.keeping[area].by = KeepByOf(area);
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
    char journal[PathBufferSize];
    JournalEntry* notes = nullptr;
    size_t noteCount = 0;
    bool whole = ComposePath(journal, generation.prefix, kJournalName) && ReadJournal(journal, &notes, &noteCount);
    if (whole && noteCount > 1)
        std::qsort(notes, noteCount, sizeof *notes, NoteOrder);
    // A kept copy that its failed placement could not delete is no copy of the generation.
    for (int area = 0; area < LayoutAreaCount && whole; ++area) {
        whole = ForEachFile(generation.keepDirs[area], [&](const WIN32_FIND_DATAA& kept) {
            return (area == kTopArea && IsHistoryFile(kept.cFileName)) ||
                   !KeptWhole(notes, noteCount, area, kept.cFileName) ||
                   AddEntry(record, capacity, kOwnCopy, area, kept.cFileName, &kept);
        });
    }
    SortRecordEntries(record);
    // The kept copies were the folder's: their checksums move with them, read before the folder's
    // record takes those of their new copies.
    if (record.count > 0) {
        RecordBlock folderSums;
        ReadRecordBlock(prefix, kChecksumsName, folderSums);
        for (size_t i = 0; i < record.count; ++i)
            CarryChecksum(record.entries[i], folderSums);
        ReleaseRecordBlock(folderSums);
    }
    GenerationRecord ownCopies = record;
    for (size_t i = 0; i < noteCount && whole; ++i) {
        int area = notes[i].area;
        char placeDir[PathBufferSize];
        if (notes[i].note != kNameAdded || area >= LayoutAreaCount || !ComposeAreaDir(placeDir, prefix, area) ||
            !PresentIn(placeDir, notes[i].name) ||
            FindRecordEntry(ownCopies, static_cast<LayoutArea>(area), notes[i].name))
            continue;
        whole = AddEntry(record, capacity, kAddedByNext, area, notes[i].name, nullptr);
        ownCopies.entries = record.entries;  // the array may have moved as it grew
    }
    std::free(notes);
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
