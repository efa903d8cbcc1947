#include "Restore.h"

#include "BackupSet.h"
#include "fileops/PathBuffer.h"
#include "host/HostSettings.h"

int restoreInProgress = 0;

static const char kRestoreQuestion[] =
    "It is not recommended that you restore while Quorvane is running.\n"
    "Are you sure that you want to restore?";

static void RestoreSubfolder(const char* prefix, const char* pattern, const char* hostDir, char* source)
{
    // An absent host folder leaves destDir null, so every entry fails to compose and nothing is written.
    if (ComposePath(source, prefix, pattern))
        CopyMatchingFiles(source, hostDir, FALSE);
}

static void CopyBackupBack(const char* folder)
{
    char* buffers[WorkBufferCount];
    if (!TakePathBuffers(buffers)) {
        ReportCopyError(CoreFiles[0]);
        return;
    }
    char* source = buffers[0];
    char* destination = buffers[1];
    char* prefix = buffers[2];

    const char* backupPrefix = ComposePath(prefix, folder, "\\") ? prefix : nullptr;
    messageBeep(OperationSound);

    RestoreSubfolder(backupPrefix, kPictureRestorePattern, portraitDir, source);
    RestoreSubfolder(backupPrefix, kLineageRestorePattern, lineageDir, source);
    int failed = CopyCoreFiles(backupPrefix, homeDir, source, destination);
    if (failed != CoreFileCount)
        ReportCopyError(CoreFiles[failed]);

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
