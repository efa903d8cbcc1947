#include "Composition.h"

#include "BackupFolder.h"
#include "Chain.h"
#include "GenerationRecord.h"
#include "Layout.h"
#include "fileops/CopyFailures.h"
#include "fileops/FolderListing.h"
#include "fileops/NameBlocks.h"
#include "fileops/SameFile.h"
#include "fileops/Stamp.h"
#include "host/HostFiles.h"

#include <cstdlib>
#include <cstring>

namespace {

// One file of the composed backup; its name lies in the backup's name blocks.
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

// Where the copies of one source lie, area by area.
struct SourceDirs {
    char dirs[LayoutAreaCount][PathBufferSize];
};

}  // namespace

struct ComposedBackup {
    ComposedFile core[CoreFileCount];
    bool coreHeld[CoreFileCount];
    FileArray areas[LayoutAreaCount];  // the picture and lineage areas; the top one is the core set
    NameBlocks names;
    SourceDirs* sources;
    size_t sourceCount;
};

// ---- The composed files

static bool SameFile(const ComposedFile& file, const WIN32_FIND_DATAA& entry)
{
    return SameFile(SizeAndTimesOf(entry), {file.sizeHigh, file.sizeLow, file.lastWrite, file.created});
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
        const char* name = KeepName(backup->names, entry.cFileName);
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

// The albums that a generation keeps at its top are no part of what a restore puts back.
static void ApplyCoreEntries(ComposedBackup* backup, const GenerationRecord& record, size_t source)
{
    for (size_t i = 0; i < record.count && record.entries[i].area == kTopArea; ++i) {
        const RecordEntry& entry = record.entries[i];
        int core = CoreFileIndex(entry.name);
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
        const char* name = KeepName(backup->names, entry.name);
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
        int core = CoreFileIndex(name);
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
    ReleaseNameBlocks(backup->names);
    for (FileArray& array : backup->areas)
        std::free(array.files);
    std::free(backup->sources);
    std::free(backup);
}
