/*
 * Reads a backup folder's generations and works out which of them still connect to its newest
 * backup. ReadGenerationChain gathers those that StateOf finds whole, sorts them, and lets
 * LinkFromFolderTime mark the connected ones, starting at the time that ReadBackupTime gives.
 * Unconnected generations stay in the array with linked false, so a caller has to test that flag.
 */
#include "Chain.h"

#include "GenerationRecord.h"
#include "Layout.h"
#include "fileops/FolderWalk.h"
#include "fileops/Staging.h"
#include "host/HostFiles.h"

#include <cstdlib>

bool ComposeAreaDir(char* out, const char* prefix, int area)
{
    return ComposePath(out, prefix, LayoutAreaFolders[area]);
}

bool ComposeEarlierBackups(char* out, const char* prefix)
{
    return ComposePath(out, prefix, kEarlierBackupsFolder);
}

// The removal marker outlives the record by one step of a removal.
GenerationState StateOf(const char* generation)
{
    // Tested before the record: a generation whose removal has begun may still have its record,
    // and would otherwise pass for whole and join the chain.
    if (PresentIn(generation, kRemovalMarkerName))
        return kBeingRemoved;
    if (PresentIn(generation, kRecordName))
        return kWhole;
    return PresentIn(generation, kJournalName) ? kMaking : kForeign;
}

static bool NewestCoreCopyTime(const char* prefix, FILETIME& newest)
{
    char path[PathBufferSize];
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    for (int i = 0; i < CoreFileCount; ++i) {
        if (!ComposePath(path, prefix, CoreFiles[i]) ||
            !GetFileAttributesExA(path, GetFileExInfoStandard, &attributes) ||
            (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            return false;
        // The first file sets newest, which the caller leaves uninitialised; after a false return
        // it may hold the time of only some files.
        if (i == 0 || CompareFileTime(&attributes.ftLastWriteTime, &newest) > 0)
            newest = attributes.ftLastWriteTime;
    }
    return true;
}

bool ReadTimeFile(const char* prefix, FILETIME& time)
{
    char path[PathBufferSize];
    return ComposePath(path, prefix, kBackupTimeName) && ReadSmallFile(path, &time, sizeof time);
}

// The core copies are required even when the time file can be read: a time file alone is no
// backup.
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

// Follows equal times backwards. With a folder time of 30, a generation taken at 20 with next 30
// is linked, then one taken at 10 with next 20; one whose next is 15 stays unlinked, as do those
// reachable only through it. Each pass links one more or ends the loop, so repeated times cannot
// make it endless.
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
    // Goes false when memory runs out; the callback then ignores the remaining folders, and the
    // partial array is freed instead of returned as a shorter chain.
    bool held = true;
    ForEachFolder(earlier, [&](const char* generation) {
        FILETIME taken, next;
        if (!held || StateOf(generation) != kWhole || !ReadRecordTimes(generation, taken, next))
            return;
        // The result goes to grown first, because a failed realloc leaves the old block allocated
        // and read must still point to it.
        ChainLink* grown = static_cast<ChainLink*>(std::realloc(read, (found + 1) * sizeof(ChainLink)));
        held = grown != nullptr;
        if (held) {
            read = grown;
            ChainLink& link = read[found++];
            ComposePath(link.prefix, generation, "");
            link.taken = taken;
            link.next = next;
            link.linked = false;
        }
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

// RemoveDirectoryA refuses a folder that is not empty, so whatever is left in an area also keeps
// the generation's folder. Counting down takes a higher area's folder before any lower one that
// might contain it.
void RemoveGenerationFolders(const char* generation)
{
    char folder[PathBufferSize];
    for (int area = LayoutAreaCount - 1; area >= 1; --area) {
        if (ComposeAreaDir(folder, generation, area))
            RemoveDirectoryA(folder);
    }
    RemoveDirectoryA(generation);
}
