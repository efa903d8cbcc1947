/*
 * Copies a backup folder back into the host without planning which files differ, as a yardstick
 * for RestoreFromFolder. The core set is staged first and placed last, around the pictures and
 * lineage files.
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

int CopyBack(const char* prefix, const char* pattern, const char* hostDir)
{
    Path source;
    return ComposePath(source, prefix, pattern) ? CopyMatchingFiles(source, hostDir, FALSE) : -1;
}

}  // namespace

int FullRestore(const char* folder)
{
    ClearCopyFailures();
    Path prefix, work;
    FILETIME created[CoreFileCount];
    // A core file that cannot be staged ends the run before any picture or lineage file is copied.
    if (!ComposePath(prefix, folder, "\\") ||
        StageFileSet(prefix, homeDir, CoreFiles, CoreFileCount, created, work) != CoreFileCount)
        return -1;
    int total = 0;
    AddStepCount(total, CopyBack(prefix, kPictureRestorePattern, portraitDir));
    AddStepCount(total, CopyBack(prefix, kLineageRestorePattern, lineageDir));
    bool placed = PlaceFileSet(homeDir, CoreFiles, CoreFileCount, created, work) == CoreFileCount;
    AddStepCount(total, placed ? CoreFileCount : -1);
    return total;
}
