/*
 * Counts the host's files from folder entries and attributes, without opening one, and lists the
 * backup's copies along the way. MetadataWalk takes pictures, lineage, core files and albums in
 * turn; WalkBoth pairs a host folder with its backup folder, and Walk lists one. A step that fails
 * passes -1 to AddStepCount instead of a count.
 */
#include "Walk.h"
#include "Yardsticks.h"

#include "history/Layout.h"
#include "host/HostFiles.h"
#include "host/HostSettings.h"

namespace {

// The entries of dir that pattern finds and accept takes, read and counted.
int Walk(const char* dir, const char* pattern, Accept accept)
{
    Path search;
    if (!ComposePath(search, dir, pattern))
        return -1;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(search, &entry);
    // A search that cannot start counts as 0 files, so a missing backup subfolder does not fail
    // the walk.
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    int count = 0;
    do {
        if (Accepted(entry, accept))
            ++count;
    } while (FindNextFileA(find, &entry));
    // Read before FindClose, which could overwrite the error that ended the loop.
    if (GetLastError() != ERROR_NO_MORE_FILES)
        count = -1;
    FindClose(find);
    return count;
}

// The host folder's files, and the walk of its backup folder's copies beside it.
int WalkBoth(const char* hostDir, const char* pattern, const char* prefix, const char* subfolder, Accept accept)
{
    Path copies;
    if (!ComposePath(copies, prefix, subfolder))
        return -1;
    int host = Walk(hostDir, pattern, accept);
    int backedUp = Walk(copies, "*", Accept::FilesOnly);
    // The number of copies is dropped, but a failed walk of them still makes the result -1.
    return backedUp < 0 ? -1 : host;
}

}  // namespace

int MetadataWalk(const char* folder)
{
    Path prefix;
    if (!ComposePath(prefix, folder, "\\"))
        return -1;
    int total = 0;
    AddStepCount(total, WalkBoth(portraitDir, kPicturePattern, prefix, kPictureSubfolder, Accept::DigitNamed));
    AddStepCount(total, WalkBoth(lineageDir, kLineagePattern, prefix, kLineageSubfolder, Accept::DigitNamed));
    for (const char* name : CoreFiles) {
        Path path;
        WIN32_FILE_ATTRIBUTE_DATA attributes;
        AddStepCount(total, ComposePath(path, homeDir, name) &&
                             GetFileAttributesExA(path, GetFileExInfoStandard, &attributes)
                         ? 1
                         : -1);
    }
    AddStepCount(total, WalkBoth(homeDir, kAlbumPattern, prefix, "", Accept::FilesOnly));
    return total;
}
