#include "History.h"

#include "BackupSet.h"
#include "fileops/CopyFailures.h"
#include "fileops/FileSet.h"
#include "fileops/Staging.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

const char kEarlierBackupsFolder[] = "Earlier backups\\";
const char kBackupTimeName[] = "Hollowkeep backup time";
const char kJournalName[] = "Hollowkeep backup unfinished";
const char kRemovalMarkerName[] = "Hollowkeep generation being removed";
static const char kNewBackupTimeName[] = "Hollowkeep backup time, new";
static const char kAnyEntry[] = "*";

// Each move is on the disk before the next, so that a power cut keeps their order.
static const DWORD kUndoFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;

static bool Present(const char* path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

static bool PresentIn(const char* folder, const char* name)
{
    char path[PathBufferSize];
    return ComposePath(path, folder, name) && Present(path);
}

// The history's own files at a generation's top, which are no copies.
static bool IsHistoryFile(const char* name)
{
    for (const char* own : {kRecordName, kNewRecordName, kJournalName, kRemovalMarkerName}) {
        if (std::strcmp(name, own) == 0)
            return true;
    }
    return false;
}

// Calls visit for each entry of folder (a prefix) but "." and "..", until it returns false. False
// when the walk ended on an error; a folder that is not there holds nothing.
template <typename Visit>
static bool ForEachEntry(const char* folder, Visit visit)
{
    char pattern[PathBufferSize];
    if (!ComposePath(pattern, folder, kAnyEntry))
        return false;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(pattern, &entry);
    if (find == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    bool going = true;
    do {
        if (std::strcmp(entry.cFileName, ".") != 0 && std::strcmp(entry.cFileName, "..") != 0)
            going = visit(entry);
    } while (going && FindNextFileA(find, &entry));
    bool whole = going && GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(find);
    return whole;
}

static bool IsFolder(const WIN32_FIND_DATAA& entry)
{
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Each file of folder, until visit returns false.
template <typename Visit>
static bool ForEachFile(const char* folder, Visit visit)
{
    return ForEachEntry(folder, [&](const WIN32_FIND_DATAA& entry) { return IsFolder(entry) || visit(entry); });
}

// Each folder in folder, by its prefix.
template <typename Visit>
static void ForEachFolder(const char* folder, Visit visit)
{
    char prefix[PathBufferSize];
    ForEachEntry(folder, [&](const WIN32_FIND_DATAA& entry) {
        if (IsFolder(entry) && ComposePath(prefix, folder, entry.cFileName, "\\"))
            visit(prefix);
        return true;
    });
}

static bool ComposeAreaDir(char* out, const char* prefix, int area)
{
    return ComposePath(out, prefix, LayoutAreaFolders[area]);
}

static bool ComposeEarlierBackups(char* out, const char* prefix)
{
    return ComposePath(out, prefix, kEarlierBackupsFolder);
}

// What a generation folder is, told by its history files.
enum GenerationState { kForeign, kMaking, kWhole, kBeingRemoved };

// The removal marker outlives the record by one step of a removal.
static GenerationState StateOf(const char* generation)
{
    if (PresentIn(generation, kRemovalMarkerName))
        return kBeingRemoved;
    if (PresentIn(generation, kRecordName))
        return kWhole;
    return PresentIn(generation, kJournalName) ? kMaking : kForeign;
}

// ---- The folder's time

static bool NewestCoreCopyTime(const char* prefix, FILETIME& newest)
{
    char path[PathBufferSize];
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    for (int i = 0; i < CoreFileCount; ++i) {
        if (!ComposePath(path, prefix, CoreFiles[i]) ||
            !GetFileAttributesExA(path, GetFileExInfoStandard, &attributes) ||
            (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            return false;
        if (i == 0 || CompareFileTime(&attributes.ftLastWriteTime, &newest) > 0)
            newest = attributes.ftLastWriteTime;
    }
    return true;
}

static bool ReadTimeFile(const char* prefix, FILETIME& time)
{
    char path[PathBufferSize];
    return ComposePath(path, prefix, kBackupTimeName) && ReadSmallFile(path, &time, sizeof time);
}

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

bool ReadBackupTime(const char* prefix, FILETIME& taken)
{
    FILETIME newest;
    if (!NewestCoreCopyTime(prefix, newest))
        return false;
    if (!ReadTimeFile(prefix, taken))
        taken = newest;
    return true;
}

// ---- The chain of whole generations

static int NewestFirst(const void* left, const void* right)
{
    return -CompareFileTime(&static_cast<const ChainLink*>(left)->taken, &static_cast<const ChainLink*>(right)->taken);
}

static void LinkFromFolderTime(const char* prefix, ChainLink* links, size_t count)
{
    FILETIME reached;
    if (!ReadBackupTime(prefix, reached))
        return;
    for (bool found = true; found;) {
        found = false;
        for (size_t i = 0; i < count && !found; ++i) {
            if (!links[i].linked && CompareFileTime(&links[i].next, &reached) == 0) {
                links[i].linked = true;
                reached = links[i].taken;
                found = true;
            }
        }
    }
}

bool ReadGenerationChain(const char* prefix, ChainLink** links, size_t* count)
{
    *links = nullptr;
    *count = 0;
    char earlier[PathBufferSize];
    if (!ComposeEarlierBackups(earlier, prefix))
        return false;
    ChainLink* read = nullptr;
    size_t found = 0;
    bool held = true;
    ForEachFolder(earlier, [&](const char* generation) {
        GenerationRecord record;
        if (!held || StateOf(generation) != kWhole || !ReadGenerationRecord(generation, record))
            return;
        ChainLink* grown = static_cast<ChainLink*>(std::realloc(read, (found + 1) * sizeof(ChainLink)));
        held = grown != nullptr;
        if (held) {
            read = grown;
            ChainLink& link = read[found++];
            ComposePath(link.prefix, generation, "");
            link.taken = record.taken;
            link.next = record.next;
            link.linked = false;
        }
        ReleaseGenerationRecord(record);
    });
    if (!held) {
        std::free(read);
        return false;
    }
    if (found > 1)
        std::qsort(read, found, sizeof(ChainLink), NewestFirst);
    LinkFromFolderTime(prefix, read, found);
    *links = read;
    *count = found;
    return true;
}

// ---- Making a generation, and undoing it

void RemoveGenerationFolders(const char* generation)
{
    char folder[PathBufferSize];
    for (int area = LayoutAreaCount - 1; area >= 1; --area) {
        if (ComposeAreaDir(folder, generation, area))
            RemoveDirectoryA(folder);
    }
    RemoveDirectoryA(generation);
}

// Every name that the backup added goes, unless a copy of that name was kept too; then every kept
// copy back into its place. The journal goes last, so that an undo ended half way is done again.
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
        if (NewestCoreCopyTime(prefix, newest))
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
