#include "Restore.h"

#include "BackupSet.h"
#include "OperationLock.h"
#include "fileops/CopyFailures.h"
#include "fileops/FileSet.h"
#include "fileops/PathBuffer.h"
#include "fileops/Staging.h"
#include "host/HostSettings.h"

#include <initializer_list>

int restoreInProgress = 0;

static const char kRestoreQuestion[] =
    "It is not recommended that you restore while Quorvane is running.\n"
    "Are you sure that you want to restore?";

// An absent host folder leaves destDir null, so every entry there fails to compose, is told as a
// failure, and nothing is written.
static void RestoreSubfolder(const char* prefix, const char* pattern, const char* hostDir, char* source)
{
    if (ComposePath(source, prefix, pattern))
        CopyMatchingFiles(source, hostDir, FALSE);
}

// The core set is staged before anything else, so that a backup without all four, or a host
// file held open, leaves the host's folders exactly as they were. Returns the failed file, or null.
static const char* RestoreWholeSet(const char* prefix, char* source)
{
    FILETIME created[CoreFileCount];
    int failed = StageFileSet(prefix, homeDir, CoreFiles, CoreFileCount, created, source);
    if (failed == CoreFileCount) {
        RestoreSubfolder(prefix, kPictureRestorePattern, portraitDir, source);
        RestoreSubfolder(prefix, kLineageRestorePattern, lineageDir, source);
        failed = PlaceFileSet(homeDir, CoreFiles, CoreFileCount, created, source);
    }
    return failed == CoreFileCount ? nullptr : CoreFiles[failed];
}

// Before anything is copied: the host's core set that an interrupted restore left half placed is
// finished or undone, then whatever else it left staged goes. Returns the core file that stands in
// the way, or null.
static const char* FinishInterruptedRestore()
{
    FILETIME created[CoreFileCount];
    int failed = RecoverFileSet(homeDir, CoreFiles, CoreFileCount, created);
    if (failed != CoreFileCount)
        return CoreFiles[failed];
    for (const char* hostDir : {homeDir, portraitDir, lineageDir})
        ClearStaging(hostDir);
    return nullptr;
}

static void CopyBackupBack(const char* folder)
{
    ClearCopyFailures();
    char* buffers[WorkBufferCount];
    if (!TakePathBuffers(buffers)) {
        ReportCopyFailures(CoreFiles[0]);
        return;
    }
    HANDLE lock = TakeOperationLock();
    if (!lock) {
        ReleasePathBuffers(buffers);
        return;
    }
    char* source = buffers[0];
    char* prefix = buffers[2];

    const char* backupPrefix = ComposePath(prefix, folder, "\\") ? prefix : nullptr;
    messageBeep(OperationSound);
    const char* failedCoreFile = FinishInterruptedRestore();
    if (!failedCoreFile)
        failedCoreFile = RestoreWholeSet(backupPrefix, source);
    // Released before the box: a box left open must not keep the other copies out.
    ReleaseOperationLock(lock);
    ReportCopyFailures(failedCoreFile);
    ReleasePathBuffers(buffers);
}

void RestoreFromFolder(const char* folder)
{
    if (restoreInProgress)
        return;
    restoreInProgress = 1;

    // Only a real Yes overwrites the host's data: 0 means the question could not even be shown.
    if (messageBox(GetActiveWindow(), kRestoreQuestion, AppTitle, MB_YESNO | MB_ICONQUESTION) == IDYES)
        CopyBackupBack(folder);

    messageBeep(OperationSound);
    restoreInProgress = 0;
}
