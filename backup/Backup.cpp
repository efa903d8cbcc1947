#include "Backup.h"

#include "BackupSet.h"
#include "fileops/PathBuffer.h"
#include "host/HostSettings.h"

int backupInProgress = 0;

// The digit-named entries that pattern finds in hostDir, into a subfolder of the backup folder.
static void BackupDigitNamedFiles(const char* hostDir, const char* pattern, const char* prefix,
                                  const char* subfolder, char* source, char* destination)
{
    if (!ComposePath(destination, prefix, subfolder))
        return;
    CreateDirectoryA(destination, nullptr);
    if (ComposePath(source, hostDir, pattern))
        CopyMatchingFilesFiltered(source, destination, FALSE, StartsWithDigit);
}

static void BackupAlbums(const char* prefix, char* source)
{
    if (ComposePath(source, homeDir, kAlbumPattern))
        CopyMatchingFiles(source, prefix, FALSE);
}

void BackupToFolder(const char* folder)
{
    if (backupInProgress)
        return;
    backupInProgress = 1;

    char* buffers[WorkBufferCount];
    if (!TakePathBuffers(buffers)) {
        ReportCopyError(CoreFiles[0]);
        messageBeep(OperationSound);
        backupInProgress = 0;
        return;
    }
    char* source = buffers[0];
    char* destination = buffers[1];
    char* prefix = buffers[2];

    CreateDirectoryA(folder, nullptr);
    const char* backupPrefix = ComposePath(prefix, folder, "\\") ? prefix : nullptr;
    messageBeep(OperationSound);

    BackupDigitNamedFiles(portraitDir, kPicturePattern, backupPrefix, kPictureSubfolder, source, destination);
    BackupDigitNamedFiles(lineageDir, kLineagePattern, backupPrefix, kLineageSubfolder, source, destination);
    int failed = CopyCoreFiles(homeDir, backupPrefix, source, destination);
    if (failed == CoreFileCount)
        BackupAlbums(backupPrefix, source);
    else
        ReportCopyError(CoreFiles[failed]);

    messageBeep(OperationSound);
    backupInProgress = 0;
    ReleasePathBuffers(buffers);
}
