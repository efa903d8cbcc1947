/*
 * Makes a whole backup with the product's own copying routines, as a yardstick for its backup
 * calls. Pictures and lineage files go first, then the core set as one unit, and albums follow
 * only if that set was placed.
 */
#include "Walk.h"
#include "Yardsticks.h"

#include "fileops/CopyFailures.h"
#include "fileops/FileCopy.h"
#include "fileops/FileSet.h"
#include "history/Layout.h"
#include "host/HostFiles.h"
#include "host/HostSettings.h"

namespace {

int CopyDigitNamed(const char* hostDir, const char* pattern, const char* prefix, const char* subfolder)
{
    Path source, destination;
    if (!ComposePath(source, hostDir, pattern) || !ComposePath(destination, prefix, subfolder))
        return -1;
    CreateDirectoryA(destination, nullptr);
    return CopyMatchingFilesFiltered(source, destination, FALSE, StartsWithDigit);
}

int CopyCoreSet(const char* prefix)
{
    Path work;
    FILETIME created[CoreFileCount];
    // Both calls return the index of the file that failed, or CoreFileCount when none did. Placing
    // starts only after every core file is staged, and uses the creation times that staging left
    // in created.
    bool placed = StageFileSet(homeDir, prefix, CoreFiles, CoreFileCount, created, work) == CoreFileCount &&
                  PlaceFileSet(prefix, CoreFiles, CoreFileCount, created, work) == CoreFileCount;
    return placed ? CoreFileCount : -1;
}

}  // namespace

int FullCopy(const char* folder)
{
    ClearCopyFailures();
    Path prefix, albums;
    if (!ComposePath(prefix, folder, "\\") || !ComposePath(albums, homeDir, kAlbumPattern))
        return -1;
    CreateDirectoryA(folder, nullptr);
    int total = 0;
    AddStepCount(total, CopyDigitNamed(portraitDir, kPicturePattern, prefix, kPictureSubfolder));
    AddStepCount(total, CopyDigitNamed(lineageDir, kLineagePattern, prefix, kLineageSubfolder));
    int core = CopyCoreSet(prefix);
    AddStepCount(total, core);
    if (core == CoreFileCount)
        AddStepCount(total, CopyMatchingFiles(albums, prefix, FALSE));
    return total;
}
