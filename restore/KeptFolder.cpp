#include "KeptFolder.h"

#include "fileops/CopyFailures.h"
#include "fileops/FolderWalk.h"
#include "fileops/PathBuffer.h"
#include "fileops/Staging.h"
#include "fileops/Stamp.h"
#include "history/Layout.h"

#include <initializer_list>

const char kKeptFolderName[] = "\"Before restore ...\"";

// A kept folder on the disk, and what the next restore does when it finds it:
//
//   state      on disk                                                  the next restore
//   made       the folder, empty (the process ended before the marker)  removes it: it holds nothing
//   keeping    the marker; some kept files, the last perhaps staged     deletes what the layout holds
//   finished   no marker; every file kept whole, the core set flushed   nothing: it is the user's
//
// A restore that fails to keep, or that stops before it changes the host, takes its folder from
// "keeping" or "finished" back to nothing itself.

static const char kKeptFolderPrefix[] = "Before restore ";
static const char kKeptFolderPattern[] = "Before restore *";
static const char kUnfinishedMarker[] = "Hollowkeep copy unfinished";

static bool ComposeMarkerPath(char* out, const char* prefix)
{
    return ComposePath(out, prefix, kUnfinishedMarker);
}

// On the disk before any file that is kept after it.
static bool WriteMarker(const char* prefix)
{
    char marker[PathBufferSize];
    return ComposeMarkerPath(marker, prefix) && WriteFlushedFile(marker, "", 0);
}

bool MakeKeptFolder(char* prefix)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char stamp[StampSize];
    ComposeStamp(now, stamp);
    if (!CreateNumberedFolder("", kKeptFolderPrefix, stamp, prefix)) {
        NoteCopyFailure(prefix[0] ? prefix : kKeptFolderPrefix);
        prefix[0] = '\0';
        return false;
    }
    char subfolder[PathBufferSize];
    bool made = WriteMarker(prefix);
    for (const char* name : {kPictureSubfolder, kLineageSubfolder})
        made = made && ComposePath(subfolder, prefix, name) && CreateDirectoryA(subfolder, nullptr);
    if (!made) {
        NoteCopyFailure(prefix);
        RemoveKeptFolder(prefix);
        prefix[0] = '\0';
    }
    return made;
}

bool FinishKeptFolder(const char* prefix)
{
    char marker[PathBufferSize];
    bool finished = ComposeMarkerPath(marker, prefix) && DeleteFileA(marker);
    if (!finished)
        NoteCopyFailure(kUnfinishedMarker);
    return finished;
}

static void RemoveLayoutFolder(const char* folder)
{
    ClearStaging(folder);
    DeleteFilesIn(folder);
    RemoveDirectoryA(folder);
}

void RemoveKeptFolder(const char* prefix)
{
    // An empty prefix would be the current directory itself.
    if (!prefix[0])
        return;
    char subfolder[PathBufferSize];
    for (const char* name : {kPictureSubfolder, kLineageSubfolder}) {
        if (ComposePath(subfolder, prefix, name))
            RemoveLayoutFolder(subfolder);
    }
    RemoveLayoutFolder(prefix);
}

void RemoveUnfinishedKeptFolders()
{
    char prefix[PathBufferSize];
    char marker[PathBufferSize];
    ForEachMatch(kKeptFolderPattern, [&](const WIN32_FIND_DATAA& entry) {
        if (!IsFolder(entry) || !ComposePath(prefix, entry.cFileName, "\\") || !ComposeMarkerPath(marker, prefix))
            return true;
        if (Present(marker))
            RemoveKeptFolder(prefix);
        else
            RemoveDirectoryA(prefix);  // goes only when empty: a restore ended before its marker
        return true;
    });
}
