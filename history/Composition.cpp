#include "Composition.h"

#include "Chain.h"
#include "Layout.h"
#include "fileops/CopyFailures.h"
#include "fileops/FileCopy.h"
#include "fileops/FolderListing.h"
#include "fileops/SameFile.h"
#include "fileops/Staging.h"
#include "fileops/Stamp.h"
#include "host/HostFiles.h"

#include <cstdlib>
#include <cstring>

namespace {

// One file of the composed backup; its name lies in the backup's name chunks.
struct ComposedFile {
    const char* name;
    DWORD sizeHigh;
    DWORD sizeLow;
    FILETIME lastWrite;
    FILETIME created;
    size_t source;  // 0: the backup folder; n: the n-th generation, newest first
};

struct FileArray {
    ComposedFile* files;  // in name order
    size_t count;
    size_t capacity;
};

// Names to a block, as the folder listings keep them: a few allocations for thousands of files.
const size_t kNameChunkBytes = 64 * 1024;

struct NameChunk {
    NameChunk* next;
    size_t used;
};

// Where the copies of one source lie, area by area.
struct SourceDirs {
    char dirs[LayoutAreaCount][PathBufferSize];
};

}  // namespace

struct ComposedBackup {
    ComposedFile core[CoreFileCount];
    bool coreHeld[CoreFileCount];
    FileArray areas[LayoutAreaCount];  // the picture and lineage areas; the top one is the core set
    NameChunk* names;
    SourceDirs* sources;
    size_t sourceCount;
};

// ---- Which folder is what

// The folder's own name as the file system spells it (an 8.3 name or another case gives the long
// one); as written when it is not there.
static bool LongNameOf(const char* folder, const char* written, char name[PathBufferSize])
{
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(folder, &entry);
    if (find == INVALID_HANDLE_VALUE)
        return ComposePath(name, written, "");
    FindClose(find);
    return ComposePath(name, entry.cFileName, "");
}

// folder's full path without a trailing backslash, its parent as a prefix, and its own name.
static bool SplitFullPath(const char* folder, char* full, char* parent, char* name)
{
    DWORD length = GetFullPathNameA(folder, PathBufferSize, full, nullptr);
    if (length == 0 || length >= PathBufferSize)
        return false;
    while (length > 0 && full[length - 1] == '\\')
        full[--length] = '\0';
    return SplitPath(full, parent, name) && name[0] && parent[0];
}

static bool HoldsBackupOrHistory(const char* prefix)
{
    FILETIME taken;
    char path[PathBufferSize];
    return ReadBackupTime(prefix, taken) ||
           (ComposePath(path, prefix, kBackupTimeName) && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES);
}

bool IsEarlierBackupsFolder(const char* folder, char* backupPrefix)
{
    backupPrefix[0] = '\0';
    char full[PathBufferSize];
    char parent[PathBufferSize];
    char name[PathBufferSize];
    char longName[PathBufferSize];
    char own[PathBufferSize];
    // The folder's name as the history spells it, without its backslash.
    if (!SplitFullPath(folder, full, parent, name) || !LongNameOf(full, name, longName) ||
        !ComposeText(own, sizeof own, kEarlierBackupsFolder, ""))
        return false;
    own[std::strlen(own) - 1] = '\0';
    if (lstrcmpiA(longName, own) != 0 || !HoldsBackupOrHistory(parent))
        return false;
    return ComposePath(backupPrefix, parent, "");
}

// The backup folder's prefix, and the generation's as the chain names it.
static bool GenerationOf(const char* folder, char* backupPrefix, char* generation)
{
    char full[PathBufferSize];
    char parent[PathBufferSize];
    char name[PathBufferSize];
    char longName[PathBufferSize];
    return SplitFullPath(folder, full, parent, name) && IsEarlierBackupsFolder(parent, backupPrefix) &&
           LongNameOf(full, name, longName) &&
           ComposePath(generation, backupPrefix, kEarlierBackupsFolder, longName) &&
           AppendText(generation, PathBufferSize, "\\");
}

bool BackupFolderOfGeneration(const char* folder, char* prefix)
{
    char generation[PathBufferSize];
    if (GenerationOf(folder, prefix, generation))
        return true;
    prefix[0] = '\0';
    return false;
}

// ---- The composed files

static bool SameFile(const ComposedFile& file, const WIN32_FIND_DATAA& entry)
{
    return SameFile(SizeAndTimesOf(entry), {file.sizeHigh, file.sizeLow, file.lastWrite, file.created});
}

static const char* KeepName(ComposedBackup* backup, const char* name)
{
    size_t bytes = std::strlen(name) + 1;
    NameChunk* chunk = backup->names;
    if (!chunk || chunk->used + bytes > kNameChunkBytes) {
        chunk = static_cast<NameChunk*>(std::malloc(sizeof(NameChunk) + kNameChunkBytes));
        if (!chunk)
            return nullptr;
        chunk->next = backup->names;
        chunk->used = 0;
        backup->names = chunk;
    }
    char* kept = reinterpret_cast<char*>(chunk + 1) + chunk->used;
    std::memcpy(kept, name, bytes);
    chunk->used += bytes;
    return kept;
}

static ComposedFile FoundFile(const char* name, const WIN32_FIND_DATAA& entry, size_t source)
{
    return {name, entry.nFileSizeHigh, entry.nFileSizeLow, entry.ftLastWriteTime, entry.ftCreationTime, source};
}

static ComposedFile RecordedFile(const char* name, const RecordEntry& entry, size_t source)
{
    return {name, entry.sizeHigh, entry.sizeLow, entry.lastWrite, entry.created, source};
}

static bool Reserve(FileArray& array, size_t wanted)
{
    if (wanted <= array.capacity)
        return true;
    void* grown = std::realloc(array.files, wanted * sizeof(ComposedFile));
    if (!grown)
        return false;
    array.files = static_cast<ComposedFile*>(grown);
    array.capacity = wanted;
    return true;
}

static bool SetSourceDirs(ComposedBackup* backup, size_t source, const char* prefix)
{
    for (int area = 0; area < LayoutAreaCount; ++area) {
        if (!ComposePath(backup->sources[source].dirs[area], prefix, LayoutAreaFolders[area]))
            return false;
    }
    return true;
}

// ---- Step 1: the folder's newest backup, as it is

static bool ReadNewestCoreSet(ComposedBackup* backup, const char* prefix)
{
    char path[PathBufferSize];
    WIN32_FIND_DATAA entry;
    for (int i = 0; i < CoreFileCount; ++i) {
        backup->coreHeld[i] = ComposePath(path, prefix, CoreFiles[i]) && FindOneFile(path, entry);
        if (backup->coreHeld[i])
            backup->core[i] = FoundFile(CoreFiles[i], entry, 0);
    }
    return true;
}

// A subfolder that cannot be read to its end is told: what it lacks would pass as restored.
static bool ReadNewestArea(ComposedBackup* backup, int area)
{
    FolderListing* listing;
    if (!ReadWholeFolderListing(backup->sources[0].dirs[area], &listing))
        NoteCopyFailure(LayoutAreaFolders[area]);
    FileArray& array = backup->areas[area];
    size_t count = ListedFileCount(listing);
    bool held = Reserve(array, count);
    WIN32_FIND_DATAA entry;
    for (size_t i = 0; i < count && held; ++i) {
        ListedFileAt(listing, i, entry);
        const char* name = KeepName(backup, entry.cFileName);
        held = name != nullptr;
        if (held)
            array.files[array.count++] = FoundFile(name, entry, 0);
    }
    ReleaseFolderListing(listing);
    return held;
}

static bool ReadNewestBackup(ComposedBackup* backup, const char* prefix)
{
    return SetSourceDirs(backup, 0, prefix) && ReadNewestCoreSet(backup, prefix) &&
           ReadNewestArea(backup, kPictureArea) && ReadNewestArea(backup, kLineageArea);
}

// ---- Step 2: each generation, newest first, over what the newer ones composed

static int CoreIndex(const char* name)
{
    for (int i = 0; i < CoreFileCount; ++i) {
        if (lstrcmpiA(name, CoreFiles[i]) == 0)
            return i;
    }
    return -1;
}

// The albums that a generation keeps at its top are no part of what a restore puts back.
static void ApplyCoreEntries(ComposedBackup* backup, const GenerationRecord& record, size_t source)
{
    for (size_t i = 0; i < record.count && record.entries[i].area == kTopArea; ++i) {
        const RecordEntry& entry = record.entries[i];
        int core = CoreIndex(entry.name);
        if (core < 0)
            continue;
        backup->coreHeld[core] = entry.kind == kOwnCopy;
        backup->core[core] = RecordedFile(CoreFiles[core], entry, source);
    }
}

// Both lists are in name order: one merge. An own copy takes the name's place, a name that the
// next backup added drops out.
static bool ApplyAreaEntries(ComposedBackup* backup, int area, const RecordEntry* entries, size_t count,
                             size_t source)
{
    FileArray& before = backup->areas[area];
    FileArray after = {nullptr, 0, 0};
    if (!Reserve(after, before.count + count))
        return false;
    size_t i = 0;
    size_t j = 0;
    bool held = true;
    while (held && (i < before.count || j < count)) {
        int order = i == before.count ? 1 : j == count ? -1 : std::strcmp(before.files[i].name, entries[j].name);
        if (order < 0) {
            after.files[after.count++] = before.files[i++];
            continue;
        }
        if (order == 0)
            ++i;
        const RecordEntry& entry = entries[j++];
        if (entry.kind != kOwnCopy)
            continue;
        const char* name = KeepName(backup, entry.name);
        held = name != nullptr;
        if (held)
            after.files[after.count++] = RecordedFile(name, entry, source);
    }
    if (!held) {
        std::free(after.files);
        return false;
    }
    std::free(before.files);
    before = after;
    return true;
}

static bool ApplyGeneration(ComposedBackup* backup, const ChainLink& link, size_t source, ChainBreak& broken)
{
    GenerationRecord record;
    if (!ReadGenerationRecord(link.prefix, record)) {
        ComposePath(broken.missing, link.prefix, kRecordName);
        return false;
    }
    bool held = SetSourceDirs(backup, source, link.prefix);
    ApplyCoreEntries(backup, record, source);
    for (int area = kPictureArea; area < LayoutAreaCount && held; ++area) {
        size_t first = 0;
        while (first < record.count && record.entries[first].area < area)
            ++first;
        size_t end = first;
        while (end < record.count && record.entries[end].area == area)
            ++end;
        held = ApplyAreaEntries(backup, area, record.entries + first, end - first, source);
    }
    ReleaseGenerationRecord(record);
    return held;
}

// ---- The chain from the folder down to the chosen generation

// A generation's folder name, as the backup that made it named it (without a serial).
static void ComposeGenerationName(const char* prefix, const FILETIME& taken, char* path)
{
    FILETIME local;
    SYSTEMTIME parts;
    char stamp[StampSize] = "";
    if (FileTimeToLocalFileTime(&taken, &local) && FileTimeToSystemTime(&local, &parts))
        ComposeStamp(parts, stamp);
    ComposePath(path, prefix, kEarlierBackupsFolder, stamp);
}

// links[0..*target] lead from the folder to the generation, each reached from the newer one. A link
// not reached means that the generation between it and the newer one is gone: the backup that
// replaced it was taken when that one was.
static CompositionOutcome ReachGeneration(const char* prefix, const char* generation, ChainLink* links,
                                          size_t count, size_t& target, ChainBreak& broken)
{
    for (target = 0; target < count; ++target) {
        if (lstrcmpiA(links[target].prefix, generation) == 0)
            break;
    }
    if (target == count) {
        ComposePath(broken.missing, generation, kRecordName);
        return kChainBroken;
    }
    for (size_t i = 0; i <= target; ++i) {
        if (!links[i].linked) {
            ComposeGenerationName(prefix, links[i].next, broken.missing);
            return kChainBroken;
        }
    }
    return kComposed;
}

// ---- Step 3: every copy taken from a generation, as its record says

static bool CopyAsRecorded(const ComposedBackup* backup, int area, const ComposedFile& file, ChainBreak& broken)
{
    if (file.source == 0)
        return true;
    char path[PathBufferSize];
    WIN32_FIND_DATAA entry;
    if (ComposePath(path, backup->sources[file.source].dirs[area], file.name) && FindOneFile(path, entry) &&
        SameFile(file, entry))
        return true;
    ComposePath(broken.missing, backup->sources[file.source].dirs[area], file.name);
    return false;
}

// Every backup held the whole core set: one that the composition lacks is gone from where the
// chain says it lies.
static bool CheckKeptCopies(const ComposedBackup* backup, ChainBreak& broken)
{
    for (int i = 0; i < CoreFileCount; ++i) {
        if (!backup->coreHeld[i]) {
            ComposePath(broken.missing, backup->sources[backup->core[i].source].dirs[kTopArea], CoreFiles[i]);
            return false;
        }
        if (!CopyAsRecorded(backup, kTopArea, backup->core[i], broken))
            return false;
    }
    for (int area = kPictureArea; area < LayoutAreaCount; ++area) {
        const FileArray& array = backup->areas[area];
        for (size_t i = 0; i < array.count; ++i) {
            if (!CopyAsRecorded(backup, area, array.files[i], broken))
                return false;
        }
    }
    return true;
}

// ---- The whole composition

static bool TakeSources(ComposedBackup* backup, size_t count)
{
    backup->sources = static_cast<SourceDirs*>(std::calloc(count, sizeof(SourceDirs)));
    backup->sourceCount = backup->sources ? count : 0;
    return backup->sources != nullptr;
}

static CompositionOutcome ComposeGeneration(ComposedBackup* backup, const char* prefix, const char* generation,
                                            ChainBreak& broken)
{
    ChainLink* links;
    size_t count;
    if (!ReadGenerationChain(prefix, &links, &count))
        return kNotComposed;
    size_t target = 0;
    CompositionOutcome outcome = ReachGeneration(prefix, generation, links, count, target, broken);
    if (outcome == kComposed && (!TakeSources(backup, target + 2) || !ReadNewestBackup(backup, prefix)))
        outcome = kNotComposed;
    for (size_t i = 0; i <= target && outcome == kComposed; ++i) {
        if (!ApplyGeneration(backup, links[i], i + 1, broken))
            outcome = broken.missing[0] ? kChainBroken : kNotComposed;
    }
    if (outcome == kComposed && !CheckKeptCopies(backup, broken))
        outcome = kChainBroken;
    std::free(links);
    return outcome;
}

CompositionOutcome ComposeBackup(const char* folder, ComposedBackup** composed, ChainBreak& broken)
{
    *composed = nullptr;
    std::memset(&broken, 0, sizeof broken);
    ComposedBackup* backup = static_cast<ComposedBackup*>(std::calloc(1, sizeof(ComposedBackup)));
    if (!backup)
        return kNotComposed;
    char prefix[PathBufferSize];
    char generation[PathBufferSize];
    CompositionOutcome outcome;
    if (GenerationOf(folder, prefix, generation))
        outcome = ComposeGeneration(backup, prefix, generation, broken);
    else
        outcome = ComposePath(prefix, folder, "\\") && TakeSources(backup, 1) && ReadNewestBackup(backup, prefix)
                      ? kComposed
                      : kNotComposed;
    if (outcome == kChainBroken) {
        DWORD length = GetFullPathNameA(folder, sizeof broken.generation, broken.generation, nullptr);
        if (length == 0 || length >= sizeof broken.generation)
            ComposePath(broken.generation, folder, "");
    }
    if (outcome != kComposed) {
        ReleaseComposedBackup(backup);
        return outcome;
    }
    *composed = backup;
    return kComposed;
}

size_t ComposedFileCount(const ComposedBackup* backup, LayoutArea area)
{
    return backup && area != kTopArea ? backup->areas[area].count : 0;
}

static const char* AsFindRecord(const ComposedBackup* backup, LayoutArea area, const ComposedFile& file,
                                WIN32_FIND_DATAA& entry)
{
    std::memset(&entry, 0, sizeof entry);
    entry.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
    entry.nFileSizeHigh = file.sizeHigh;
    entry.nFileSizeLow = file.sizeLow;
    entry.ftLastWriteTime = file.lastWrite;
    entry.ftCreationTime = file.created;
    // Every name came from a find record or a record entry of MAX_PATH bytes.
    std::memcpy(entry.cFileName, file.name, std::strlen(file.name) + 1);
    return backup->sources[file.source].dirs[area];
}

const char* ComposedFileAt(const ComposedBackup* backup, LayoutArea area, size_t index, WIN32_FIND_DATAA& entry)
{
    return AsFindRecord(backup, area, backup->areas[area].files[index], entry);
}

static int CompareNameToFile(const void* name, const void* file)
{
    return std::strcmp(static_cast<const char*>(name), static_cast<const ComposedFile*>(file)->name);
}

bool FindComposedFile(const ComposedBackup* backup, LayoutArea area, const char* name, WIN32_FIND_DATAA& entry,
                      const char** fromDir)
{
    const ComposedFile* file = nullptr;
    if (!backup)
        return false;
    if (area == kTopArea) {
        int core = CoreIndex(name);
        if (core >= 0 && backup->coreHeld[core])
            file = &backup->core[core];
    } else {
        const FileArray& array = backup->areas[area];
        file = static_cast<const ComposedFile*>(
            std::bsearch(name, array.files, array.count, sizeof(ComposedFile), CompareNameToFile));
    }
    if (file)
        *fromDir = AsFindRecord(backup, area, *file, entry);
    return file != nullptr;
}

void ReleaseComposedBackup(ComposedBackup* backup)
{
    if (!backup)
        return;
    while (NameChunk* chunk = backup->names) {
        backup->names = chunk->next;
        std::free(chunk);
    }
    for (FileArray& array : backup->areas)
        std::free(array.files);
    std::free(backup->sources);
    std::free(backup);
}

// ---- When each backup's data was saved: the core set alone, along the chain

// The composed core set of one backup: its stamp, whole once the backup holds all four.
struct ComposedCoreSet {
    CoreSetStamp stamp;
    bool held[CoreFileCount];
};

static void SetCoreFile(ComposedCoreSet& core, int i, bool held, DWORD sizeHigh, DWORD sizeLow,
                        const FILETIME& lastWrite, const FILETIME& created)
{
    core.held[i] = held;
    core.stamp.sizeHigh[i] = sizeHigh;
    core.stamp.sizeLow[i] = sizeLow;
    core.stamp.lastWrite[i] = lastWrite;
    core.stamp.created[i] = created;
}

static bool Whole(ComposedCoreSet& core)
{
    core.stamp.whole = true;
    for (bool held : core.held)
        core.stamp.whole = core.stamp.whole && held;
    return core.stamp.whole;
}

// A backup's data was saved when the newest file of its core set was.
static FILETIME NewestWrite(const CoreSetStamp& stamp)
{
    FILETIME newest = stamp.lastWrite[0];
    for (int i = 1; i < CoreFileCount; ++i) {
        if (CompareFileTime(&stamp.lastWrite[i], &newest) > 0)
            newest = stamp.lastWrite[i];
    }
    return newest;
}

// visit(generation prefix, or the folder's for its newest backup; its whole core set) for each
// backup that the folder holds, newest taken first, while it returns true and the chain is whole.
template <typename Visit>
static void ForEachBackupCoreSet(const char* prefix, Visit visit)
{
    ComposedCoreSet core = {};
    char path[PathBufferSize];
    WIN32_FIND_DATAA entry = {};
    for (int i = 0; i < CoreFileCount; ++i) {
        bool held = ComposePath(path, prefix, CoreFiles[i]) && FindOneFile(path, entry);
        SetCoreFile(core, i, held, entry.nFileSizeHigh, entry.nFileSizeLow, entry.ftLastWriteTime,
                    entry.ftCreationTime);
    }
    if (!Whole(core) || !visit(prefix, core.stamp))
        return;
    ChainLink* links;
    size_t count;
    if (!ReadGenerationChain(prefix, &links, &count))
        return;
    bool going = true;
    for (size_t i = 0; i < count && going && links[i].linked; ++i) {
        GenerationRecord record;
        if (!ReadGenerationRecord(links[i].prefix, record))
            break;
        for (size_t e = 0; e < record.count && record.entries[e].area == kTopArea; ++e) {
            const RecordEntry& file = record.entries[e];
            int index = CoreIndex(file.name);
            if (index >= 0)
                SetCoreFile(core, index, file.kind == kOwnCopy, file.sizeHigh, file.sizeLow, file.lastWrite,
                            file.created);
        }
        ReleaseGenerationRecord(record);
        going = Whole(core) && visit(links[i].prefix, core.stamp);
    }
    std::free(links);
}

bool ComposedBackupSaved(const char* folder, FILETIME& saved)
{
    char prefix[PathBufferSize];
    char generation[PathBufferSize];
    bool earlier = GenerationOf(folder, prefix, generation);
    if (!earlier && !ComposePath(prefix, folder, "\\"))
        return false;
    bool found = false;
    ForEachBackupCoreSet(prefix, [&](const char* backup, const CoreSetStamp& core) {
        found = !earlier || lstrcmpiA(backup, generation) == 0;
        if (found)
            saved = NewestWrite(core);
        return !found;
    });
    return found;
}

bool HoldsBackup(const char* folder)
{
    char path[PathBufferSize];
    const char* const signs[] = {CoreFiles[0], CoreFiles[1], CoreFiles[2], CoreFiles[3], kRecordName,
                                 kBackupTimeName, kEarlierBackupsFolder, StagingFolder};
    static_assert(CoreFileCount == 4, "every core file is a sign of a backup");
    for (const char* name : signs) {
        if (ComposePath(path, folder, "\\", name) && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
            return true;
    }
    return false;
}

bool HistoryHoldsCoreSet(const char* folder, const CoreSetStamp& host)
{
    char prefix[PathBufferSize];
    bool held = false;
    if (ComposePath(prefix, folder, "\\"))
        ForEachBackupCoreSet(prefix, [&](const char*, const CoreSetStamp& core) {
            held = CopiesHoldCoreSet(host, core);
            return !held;
        });
    return held;
}

// Into listed[0..found), newest data first and each time once, at most max: an entry of a time
// already listed came from a backup taken later, which stays.
static void InsertBySaved(ListedBackup listed[], int& found, int max, const char* folder, const FILETIME& saved)
{
    int at = 0;
    while (at < found && CompareFileTime(&listed[at].saved, &saved) > 0)
        ++at;
    if (at == max || (at < found && CompareFileTime(&listed[at].saved, &saved) == 0))
        return;
    ListedBackup entry;
    if (!ComposePath(entry.folder, folder, ""))
        return;
    entry.saved = saved;
    if (found < max)
        ++found;
    for (int i = found - 1; i > at; --i)
        listed[i] = listed[i - 1];
    listed[at] = entry;
}

int ListBackups(const char* folder, ListedBackup listed[], int max)
{
    char prefix[PathBufferSize];
    char generation[PathBufferSize];
    int found = 0;
    if (max <= 0 || !ComposePath(prefix, folder, "\\"))
        return 0;
    // Every backup of the chain: one taken later may hold older data (an older backup restored and
    // then backed up by hand).
    ForEachBackupCoreSet(prefix, [&](const char* backup, const CoreSetStamp& core) {
        size_t length = std::strlen(backup);
        if (backup == prefix)
            InsertBySaved(listed, found, max, folder, NewestWrite(core));
        else if (length > 0 && ComposePath(generation, backup, "")) {
            generation[length - 1] = '\0';  // as RestoreFromFolder takes it
            InsertBySaved(listed, found, max, generation, NewestWrite(core));
        }
        return true;
    });
    return found;
}
