#include "Restore.h"

#include "BackupSet.h"
#include "RestorePlan.h"
#include "fileops/CopyFailures.h"
#include "fileops/FileCopy.h"
#include "fileops/FileSet.h"
#include "fileops/PathBuffer.h"
#include "fileops/Staging.h"
#include "host/HostSettings.h"

#include <initializer_list>

int restoreInProgress = 0;

static const char kRestoreQuestion[] =
    "It is not recommended that you restore while Quorvane is running.\n"
    "Are you sure that you want to restore?";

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

// The differing files of folder into the host's. Returns how many host files changed.
static int RestoreFolderFiles(const FolderPlan& folder)
{
    WIN32_FIND_DATAA copy;
    int changed = 0;
    bool anyTried = false;
    for (size_t i = 0; i < ListedFileCount(folder.copies); ++i) {
        if (folder.changes[i] == kLeave)
            continue;
        ListedFileAt(folder.copies, i, copy);
        if (folder.changes[i] == kHeld) {
            NoteCopyFailure(copy.cFileName);
            continue;
        }
        anyTried = true;
        if (CopyFoundFile(copy, folder.fromDir, folder.hostDir))
            ++changed;
    }
    // Asking for a staging folder that no copy made would read a large host folder for nothing.
    if (anyTried)
        RemoveStagingFolder(folder.hostDir);
    return changed;
}

// The core set is staged before the pictures and lineage files, so that a host file it cannot
// replace leaves the host's folders exactly as they were. Returns the core file that failed, or null.
static const char* ChangeHost(const RestorePlan& plan, const char* prefix, char* path)
{
    FILETIME created[CoreFileCount];
    int failed = CoreFileCount;
    if (plan.placeCoreSet)
        failed = StageFileSet(prefix, homeDir, CoreFiles, CoreFileCount, created, path);
    if (failed != CoreFileCount)
        return CoreFiles[failed];
    RestoreFolderFiles(plan.folders[0]);
    RestoreFolderFiles(plan.folders[1]);
    if (!plan.placeCoreSet)
        return nullptr;
    failed = PlaceFileSet(homeDir, CoreFiles, CoreFileCount, created, path);
    return failed == CoreFileCount ? nullptr : CoreFiles[failed];
}

// Decide, then change. Returns the core file that failed, or null.
static const char* RestoreChanges(const char* prefix, char* path)
{
    RestorePlan plan;
    const char* failedCoreFile = DecideRestore(prefix, plan);
    if (!failedCoreFile)
        failedCoreFile = ChangeHost(plan, prefix, path);
    ReleaseRestorePlan(plan);
    return failedCoreFile;
}

// All the copying that follows a Yes; what the user is told comes after it.
static const char* CopyBackupBack(const char* folder)
{
    ClearCopyFailures();
    char* buffers[WorkBufferCount];
    if (!TakePathBuffers(buffers))
        return CoreFiles[0];
    char* path = buffers[0];
    char* prefix = buffers[2];

    const char* backupPrefix = ComposePath(prefix, folder, "\\") ? prefix : nullptr;
    messageBeep(OperationSound);
    const char* failedCoreFile = FinishInterruptedRestore();
    if (!failedCoreFile)
        failedCoreFile = RestoreChanges(backupPrefix, path);
    ReleasePathBuffers(buffers);
    return failedCoreFile;
}

void RestoreFromFolder(const char* folder)
{
    if (restoreInProgress)
        return;
    restoreInProgress = 1;

    // Only a real Yes overwrites the host's data: 0 means the question could not even be shown.
    if (messageBox(GetActiveWindow(), kRestoreQuestion, AppTitle, MB_YESNO | MB_ICONQUESTION) == IDYES)
        ReportCopyFailures(CopyBackupBack(folder));

    messageBeep(OperationSound);
    restoreInProgress = 0;
}
