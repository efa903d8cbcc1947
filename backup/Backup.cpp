#include "Backup.h"

#include "BackupSet.h"
#include "OperationLock.h"
#include "fileops/CopyFailures.h"
#include "fileops/FileSet.h"
#include "fileops/PathBuffer.h"
#include "fileops/Staging.h"
#include "host/HostSettings.h"

#include <initializer_list>

int backupInProgress = 0;

// Before anything is copied: a core set that an interrupted backup left half placed is finished
// or undone, then whatever else it left staged goes. Returns the core file that stands in the way,
// or null.
static const char* FinishInterruptedBackup(const char* prefix, char* path)
{
    FILETIME created[CoreFileCount];
    int failed = RecoverFileSet(prefix, CoreFiles, CoreFileCount, created);
    if (failed != CoreFileCount)
        return CoreFiles[failed];
    ClearStaging(prefix);
    for (const char* subfolder : {kPictureSubfolder, kLineageSubfolder}) {
        if (ComposePath(path, prefix, subfolder))
            ClearStaging(path);
    }
    return nullptr;
}

// The digit-named entries that pattern finds in hostDir, into a subfolder of the backup folder;
// those whose copies still match are left as they are. An absent host folder is nothing to back
// up, not a failure.
static void BackupDigitNamedFiles(const char* hostDir, const char* pattern, const char* prefix,
                                  const char* subfolder, char* source, char* destination)
{
    if (!ComposePath(destination, prefix, subfolder))
        return;
    CreateDirectoryA(destination, nullptr);
    if (ComposePath(source, hostDir, pattern))
        UpdateMatchingFilesFiltered(source, destination, StartsWithDigit);
}

static void BackupAlbums(const char* prefix, char* source)
{
    if (ComposePath(source, homeDir, kAlbumPattern))
        UpdateMatchingFiles(source, prefix);
}

// The core set replaces the earlier one whole or not at all; the albums follow only a whole set.
// Returns the core file that failed, or null.
static const char* BackupCoreFilesAndAlbums(const char* prefix, char* source)
{
    FILETIME created[CoreFileCount];
    int failed = StageFileSet(homeDir, prefix, CoreFiles, CoreFileCount, created, source);
    if (failed == CoreFileCount)
        failed = PlaceFileSet(prefix, CoreFiles, CoreFileCount, created, source);
    if (failed != CoreFileCount)
        return CoreFiles[failed];
    BackupAlbums(prefix, source);
    return nullptr;
}

void BackupToFolder(const char* folder)
{
    if (backupInProgress)
        return;
    backupInProgress = 1;
    ClearCopyFailures();

    char* buffers[WorkBufferCount];
    if (!TakePathBuffers(buffers)) {
        ReportCopyFailures(CoreFiles[0]);
        messageBeep(OperationSound);
        backupInProgress = 0;
        return;
    }
    HANDLE lock = TakeOperationLock();
    if (!lock) {
        backupInProgress = 0;
        ReleasePathBuffers(buffers);
        return;
    }
    char* source = buffers[0];
    char* destination = buffers[1];
    char* prefix = buffers[2];

    CreateDirectoryA(folder, nullptr);
    const char* backupPrefix = ComposePath(prefix, folder, "\\") ? prefix : nullptr;
    messageBeep(OperationSound);
    const char* failedCoreFile = FinishInterruptedBackup(backupPrefix, destination);
    if (!failedCoreFile) {
        BackupDigitNamedFiles(portraitDir, kPicturePattern, backupPrefix, kPictureSubfolder, source, destination);
        BackupDigitNamedFiles(lineageDir, kLineagePattern, backupPrefix, kLineageSubfolder, source, destination);
        failedCoreFile = BackupCoreFilesAndAlbums(backupPrefix, source);
    }
    // Released before the box: a box left open must not keep the other copies out.
    ReleaseOperationLock(lock);
    ReportCopyFailures(failedCoreFile);

    messageBeep(OperationSound);
    backupInProgress = 0;
    ReleasePathBuffers(buffers);
}
