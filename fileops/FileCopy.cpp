#include "FileCopy.h"

#include "CopyFailures.h"
#include "FolderListing.h"
#include "FolderWalk.h"
#include "Keeping.h"
#include "PathBuffer.h"
#include "Progress.h"
#include "Staging.h"

#include <cstring>

BOOL CopyFileWithCreationTime(const char* source, const char* destination, BOOL failIfExists)
{
    char folder[PathBufferSize];
    char name[PathBufferSize];
    if (!SplitPath(destination, folder, name) || !name[0]) {
        NoteCopyFailure(destination);
        return FALSE;
    }
    FILETIME created;
    bool copied = ReadCreationTime(source, &created) && StageCopy(source, folder, name) &&
                  PlaceStagedCopy(folder, name, failIfExists) && SetCreationTime(destination, created);
    RemoveStagingFolder(folder);
    if (!copied)
        NoteCopyFailure(name);
    return copied;
}

// What the destination holds already, and whether the walk that listed it reached its end.
struct Copies {
    FolderListing* listing = nullptr;
    bool whole = false;
};

static int SkipFolders(WIN32_FIND_DATAA entry)
{
    return !(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A path that does not fit is a failed copy, never a shortened one. The find record already
// holds the source's creation time, so the source is not opened for it.
static bool CopyFoundEntry(const WIN32_FIND_DATAA& entry, const char* folder, const char* destDir, BOOL failIfExists,
                           char* source, char* destination)
{
    return ComposePath(source, folder, entry.cFileName) && ComposePath(destination, destDir, entry.cFileName) &&
           StageCopy(source, destDir, entry.cFileName) && PlaceStagedCopy(destDir, entry.cFileName, failIfExists) &&
           SetCreationTime(destination, entry.ftCreationTime);
}

// As CopyFoundEntry, but what the copy replaces is kept, and a name it adds noted first.
static bool CopyFoundEntryKeeping(const WIN32_FIND_DATAA& entry, const char* folder, const char* destDir,
                                  const Keeping& keeping, const Copies& copies, char* source, char* destination)
{
    WIN32_FIND_DATAA earlier;
    bool listed = FindListedFile(copies.listing, entry.cFileName, earlier);
    bool ruledOut = !listed && ListingRulesOutName(copies.listing, copies.whole, entry.cFileName);
    return ComposePath(source, folder, entry.cFileName) && ComposePath(destination, destDir, entry.cFileName) &&
           StageCopy(source, destDir, entry.cFileName) &&
           PlaceStagedCopyKeeping(keeping, destDir, entry.cFileName, listed ? &earlier : nullptr, ruledOut) &&
           SetCreationTime(destination, entry.ftCreationTime);
}

bool CopyFoundFile(const WIN32_FIND_DATAA& entry, const char* fromDir, const char* destDir)
{
    char source[PathBufferSize];
    char destination[PathBufferSize];
    bool copied = CopyFoundEntry(entry, fromDir, destDir, FALSE, source, destination);
    if (!copied)
        NoteCopyFailure(entry.cFileName);
    return copied;
}

// copies holds the listing of what destDir holds, or null when nothing there is known to match. A
// copy that matches its source is left as it is and counts as in place, like one copied. With
// keeping, what a copy replaces is kept.
static int CopyAcceptedEntries(const char* pattern, const char* destDir, BOOL failIfExists, FindFilter accept,
                               const Copies& copies, const Keeping* keeping)
{
    char* buffers[WorkBufferCount];
    if (!TakePathBuffers(buffers))
        return -1;
    char* folder = buffers[0];
    char* source = buffers[1];
    char* destination = buffers[2];

    bool split = SplitPath(pattern, folder, nullptr);
    int count = 0;
    bool anyFailed = false;
    bool anyCopyTried = false;
    WalkEnd end = ForEachMatch(pattern, [&](const WIN32_FIND_DATAA& entry) {
        if (!split)
            return false;
        if (!accept(entry))
            return true;
        // Seen between two files: the caller undoes what the walk did so far.
        if (StopAsked())
            return false;
        CountFileDone();
        if (ListsSameFile(copies.listing, entry)) {
            ++count;
            return true;
        }
        anyCopyTried = true;
        // A file that cannot be copied is told at the end; the next entries are still copied.
        bool copied = keeping ? CopyFoundEntryKeeping(entry, folder, destDir, *keeping, copies, source, destination)
                              : CopyFoundEntry(entry, folder, destDir, failIfExists, source, destination);
        if (copied) {
            ++count;
        } else {
            anyFailed = true;
            NoteCopyFailure(entry.cFileName);
        }
        return true;
    });
    int result = -1;
    if (end == kWalkedToEnd && !anyFailed)
        result = count;
    else if (end == kFoundNothing || end == kNotOpened)
        result = 0;  // the find opened on nothing, no folder or no match: nothing to copy, not an error
    // Asking for a staging folder that no copy made would read a large destDir for nothing.
    if (anyCopyTried)
        RemoveStagingFolder(destDir);
    ReleasePathBuffers(buffers);
    return result;
}

int CopyMatchingFiles(const char* pattern, const char* destDir, BOOL failIfExists)
{
    return CopyAcceptedEntries(pattern, destDir, failIfExists, SkipFolders, Copies(), nullptr);
}

int CopyMatchingFilesFiltered(const char* pattern, const char* destDir, BOOL failIfExists, FindFilter filter)
{
    if (!filter)
        return -2;
    return CopyAcceptedEntries(pattern, destDir, failIfExists, filter, Copies(), nullptr);
}

// The listing is read once, before the walk, and gone when it ends.
static int UpdateAcceptedEntries(const char* pattern, const char* destDir, FindFilter accept, const Keeping* keeping)
{
    Copies copies;
    copies.whole = ReadWholeFolderListing(destDir, &copies.listing);
    int result = CopyAcceptedEntries(pattern, destDir, FALSE, accept, copies, keeping);
    ReleaseFolderListing(copies.listing);
    return result;
}

int UpdateMatchingFiles(const char* pattern, const char* destDir, const Keeping* keeping)
{
    return UpdateAcceptedEntries(pattern, destDir, SkipFolders, keeping);
}

int UpdateMatchingFilesFiltered(const char* pattern, const char* destDir, FindFilter filter, const Keeping* keeping)
{
    if (!filter)
        return -2;
    return UpdateAcceptedEntries(pattern, destDir, filter, keeping);
}

LONG CountMatchingFiles(const char* pattern, FindFilter filter)
{
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(pattern, &entry);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    LONG count = 0;
    do {
        count += (filter ? filter : SkipFolders)(entry) ? 1 : 0;
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return count;
}

bool SplitPath(const char* path, char* folderOut, char* nameOut)
{
    if (!path || !path[0])
        return false;
    size_t length = std::strlen(path);
    if (length >= PathBufferSize)
        return false;
    const char* lastSlash = std::strrchr(path, '\\');
    size_t split = lastSlash ? static_cast<size_t>(lastSlash - path) + 1 : 0;
    if (nameOut)
        std::memcpy(nameOut, path + split, length - split + 1);
    if (folderOut) {
        std::memcpy(folderOut, path, split);
        folderOut[split] = '\0';
    }
    return true;
}
