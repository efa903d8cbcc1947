#include "Catalogue.h"

#include "BackupFolder.h"
#include "Chain.h"
#include "GenerationRecord.h"
#include "fileops/FolderListing.h"

#include <cstdlib>
#include <cstring>

namespace {

// The composed core set of one backup: its stamp, whole once the backup holds all four.
struct ComposedCoreSet {
    CoreSetStamp stamp;
    bool held[CoreFileCount];
};

}  // namespace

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
            int index = CoreFileIndex(file.name);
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
