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
    const FolderListing* listing = nullptr;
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

// One walk's copying into destDir: copies holds the listing of what destDir holds, or null when
// nothing there is known to match. A copy that matches its source is left as it is and counts as in
// place, like one copied. With keeping, what a copy replaces is kept.
struct CopyRun {
    const char* destDir;
    BOOL failIfExists;
    const Copies& copies;
    const Keeping* keeping;
    char* folder;  // the sources' folder
    char* source;
    char* destination;
    int count;
    bool anyFailed;
    bool anyCopyTried;
    bool stopped;
};

// False once a stop is seen, between two files: the caller undoes what the walk did so far.
static bool CopyEntry(CopyRun& run, const WIN32_FIND_DATAA& entry)
{
    if ((run.stopped = StopAsked()))
        return false;
    CountFileDone();
    if (ListsSameFile(run.copies.listing, entry)) {
        ++run.count;
        return true;
    }
    run.anyCopyTried = true;
    // A file that cannot be copied is told at the end; the next entries are still copied.
    bool copied = run.keeping ? CopyFoundEntryKeeping(entry, run.folder, run.destDir, *run.keeping, run.copies,
                                                      run.source, run.destination)
                              : CopyFoundEntry(entry, run.folder, run.destDir, run.failIfExists, run.source,
                                               run.destination);
    if (copied) {
        ++run.count;
    } else {
        run.anyFailed = true;
        NoteCopyFailure(entry.cFileName);
    }
    return true;
}

// Result: the count, or -1 when a copy failed, the walk ended on an error or it was stopped.
static int EndRun(CopyRun& run, bool whole)
{
    // Asking for a staging folder that no copy made would read a large destDir for nothing.
    if (run.anyCopyTried)
        RemoveStagingFolder(run.destDir);
    return whole && !run.anyFailed && !run.stopped ? run.count : -1;
}

// The entries one by one, as the walk finds them.
static int CopyAcceptedEntries(const char* pattern, const char* destDir, BOOL failIfExists, FindFilter accept,
                               const Copies& copies, const Keeping* keeping)
{
    char* buffers[WorkBufferCount];
    if (!TakePathBuffers(buffers))
        return -1;
    CopyRun run = {destDir, failIfExists, copies, keeping, buffers[0], buffers[1], buffers[2], 0, false, false, false};

    bool split = SplitPath(pattern, run.folder, nullptr);
    WalkEnd end = ForEachMatch(pattern, [&](const WIN32_FIND_DATAA& entry) {
        return split && (!accept(entry) || CopyEntry(run, entry));
    });
    int result = EndRun(run, end == kWalkedToEnd);
    // The find opened on nothing, no folder or no match: nothing to copy, not an error.
    if (end == kFoundNothing || end == kNotOpened)
        result = 0;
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
    FolderListing* listing;
    Copies copies;
    copies.whole = ReadWholeFolderListing(destDir, &listing);
    copies.listing = listing;
    int result = CopyAcceptedEntries(pattern, destDir, FALSE, accept, copies, keeping);
    ReleaseFolderListing(listing);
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

int UpdateListedFiles(const FolderListing* sources, const char* sourceDir, const char* destDir,
                      const FolderListing* copiesListed, bool copiesWhole, const Keeping* keeping)
{
    char* buffers[WorkBufferCount];
    if (!TakePathBuffers(buffers))
        return -1;
    Copies copies;
    copies.listing = copiesListed;
    copies.whole = copiesWhole;
    CopyRun run = {destDir, FALSE, copies, keeping, buffers[0], buffers[1], buffers[2], 0, false, false, false};
    bool composed = ComposePath(run.folder, sourceDir, "");
    WIN32_FIND_DATAA entry;
    for (size_t i = 0; composed && i < ListedFileCount(sources); ++i) {
        ListedFileAt(sources, i, entry);
        if (!CopyEntry(run, entry))
            break;
    }
    int result = EndRun(run, composed);
    ReleasePathBuffers(buffers);
    return result;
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
