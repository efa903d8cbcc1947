#include "Backup.h"

#include "fileops/CopyFailures.h"
#include "fileops/FileCopy.h"
#include "fileops/FileSet.h"
#include "fileops/PathBuffer.h"
#include "fileops/Staging.h"
#include "history/History.h"
#include "history/Layout.h"
#include "history/Room.h"
#include "history/Thinning.h"
#include "host/HostFiles.h"
#include "host/HostSettings.h"
#include "operation/Feedback.h"
#include "operation/OperationLock.h"
#include "settings/UserSettings.h"

int backupInProgress = 0;

static void NothingToDo() {}
void (*afterCoreSetStaged)() = NothingToDo;

static DWORD quietBackupError = 0;

// The digit-named entries that pattern finds in hostDir, into a subfolder of the backup folder;
// those whose copies still match are left as they are, and what the others replace is kept. An
// absent host folder is nothing to back up, not a failure.
static void BackupDigitNamedFiles(const char* hostDir, const char* pattern, const char* prefix,
                                  const char* subfolder, const Keeping* keeping, char* source, char* destination)
{
    if (!ComposePath(destination, prefix, subfolder))
        return;
    CreateDirectoryA(destination, nullptr);
    if (ComposePath(source, hostDir, pattern))
        UpdateMatchingFilesFiltered(source, destination, StartsWithDigit, keeping);
}

static void BackupAlbums(const char* prefix, const Keeping* keeping, char* source)
{
    if (ComposePath(source, homeDir, kAlbumPattern))
        UpdateMatchingFiles(source, prefix, keeping);
}

// How one backup runs: quietly, a core set that changed during the copies stops it.
struct BackupRun {
    const char* prefix;
    NewGeneration generation;
    bool untorn;          // a quiet run checks the host's core set before and after
    CoreSetStamp before;  // read before the first copy
    bool torn;
    bool paused;          // a quiet run found no room above the floor
    ULONGLONG floor;      // of a quiet run: the free space it leaves on the folder's disk
};

// Where the new generation keeps what an area's copies replace: none when the folder held no
// backup, so that nothing there is kept.
static const Keeping* KeepingOf(const NewGeneration& generation, LayoutArea area)
{
    return generation.prefix[0] ? &generation.keeping[area] : nullptr;
}

// The core set replaces the earlier one whole or not at all, and the earlier one is kept; the
// albums follow only a whole set. Returns the core file that failed, or null.
static const char* BackupCoreFilesAndAlbums(BackupRun& run, char* source)
{
    FILETIME created[CoreFileCount];
    int failed = StageFileSet(homeDir, run.prefix, CoreFiles, CoreFileCount, created, source);
    if (failed == CoreFileCount && run.untorn) {
        afterCoreSetStaged();
        CoreSetStamp after;
        ReadCoreSetStamp(homeDir, after);
        run.torn = !after.whole || !SameCoreSetStamp(run.before, after);
        if (run.torn) {
            DiscardFileSet(run.prefix, CoreFiles, CoreFileCount);
            return nullptr;
        }
    }
    const Keeping* keeping = KeepingOf(run.generation, kTopArea);
    bool earlierStands;
    if (failed == CoreFileCount)
        failed = PlaceFileSet(run.prefix, CoreFiles, CoreFileCount, created, source, earlierStands,
                              keeping ? keeping->keepDir : nullptr);
    if (failed != CoreFileCount)
        return CoreFiles[failed];
    BackupAlbums(run.prefix, keeping, source);
    return nullptr;
}

static const ULONGLONG kMiB = 1024 * 1024;
static const ULONGLONG kLeastFloor = 1024 * kMiB;
static const ULONGLONG kFloorCoreSets = 4;       // room for the host's next saves
static const ULONGLONG kClusterBytes = 4096;      // what a file takes at least, on most volumes
static const ULONGLONG kHistoryFileBytes = 65536;  // the generation's record and journal

static ULONGLONG CoreSetBytes(const CoreSetStamp& coreSet, ULONGLONG roundTo)
{
    ULONGLONG bytes = 0;
    for (int i = 0; i < CoreFileCount; ++i) {
        ULONGLONG size = (static_cast<ULONGLONG>(coreSet.sizeHigh[i]) << 32) | coreSet.sizeLow[i];
        bytes += (size + roundTo - 1) / roundTo * roundTo;
    }
    return bytes;
}

static ULONGLONG FloorBytes(const CoreSetStamp& coreSet)
{
    ULONGLONG chosen = ReadUserSetting(kKeepFreeMiB) * kMiB;
    ULONGLONG forSaves = kFloorCoreSets * CoreSetBytes(coreSet, 1);
    return chosen ? chosen : (forSaves > kLeastFloor ? forSaves : kLeastFloor);
}

// What a quiet backup adds to its disk at most while it copies: the core set staged whole beside
// its earlier copies, and the history's own files. A replaced copy moves into the generation, which
// takes no new room.
static ULONGLONG BytesToWrite(const CoreSetStamp& coreSet)
{
    return CoreSetBytes(coreSet, kClusterBytes) + kHistoryFileBytes;
}

// Every copy the backup makes, once the folder's history is settled: pictures, lineage files, the
// core set and albums, each replaced copy kept in the new generation; then that generation
// finished (or the backup undone, when torn), and the history thinned. Returns the core file that
// failed, or null; what stopped the backup before it began is noted.
static const char* CopyIntoFolder(BackupRun& run, char* source, char* destination)
{
    if (!RecoverHistory(run.prefix))
        return nullptr;
    // Quietly, a core set that is not whole is a save under way, as one that changes is: no
    // backup, and nothing to tell.
    if (run.untorn) {
        ReadCoreSetStamp(homeDir, run.before);
        if (!run.before.whole) {
            run.torn = true;
            return nullptr;
        }
        run.floor = FloorBytes(run.before);
        run.paused = !MakeRoom(run.prefix, run.floor, BytesToWrite(run.before));
        if (run.paused)
            return nullptr;
    }
    if (!BeginGeneration(run.prefix, run.generation))
        return nullptr;
    BackupDigitNamedFiles(portraitDir, kPicturePattern, run.prefix, kPictureSubfolder,
                          KeepingOf(run.generation, kPictureArea), source, destination);
    BackupDigitNamedFiles(lineageDir, kLineagePattern, run.prefix, kLineageSubfolder,
                          KeepingOf(run.generation, kLineageArea), source, destination);
    const char* failedCoreFile = BackupCoreFilesAndAlbums(run, source);
    if (run.torn) {
        UndoGeneration(run.prefix, run.generation);
        return nullptr;
    }
    // Undone for want of room for the record: the core set is not backed up either.
    if (!FinishGeneration(run.prefix, run.generation) && !failedCoreFile)
        failedCoreFile = CoreFiles[0];
    ThinHistory(run.prefix);
    // What the estimate did not know of (pictures, lineage files, albums) may have taken the floor.
    if (run.untorn)
        MakeRoom(run.prefix, run.floor, 0);
    return failedCoreFile;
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
    BackupRun run = {};
    run.prefix = ComposePath(prefix, folder, "\\") ? prefix : nullptr;
    messageBeep(OperationSound);
    const char* failedCoreFile = run.prefix ? CopyIntoFolder(run, source, destination) : CoreFiles[0];
    // Released before the box: a box left open must not keep the other copies out.
    ReleaseOperationLock(lock);
    ReportCopyFailures(failedCoreFile);

    messageBeep(OperationSound);
    backupInProgress = 0;
    ReleasePathBuffers(buffers);
}

QuietBackupOutcome BackupQuietly(const char* folder)
{
    quietBackupError = 0;
    if (backupInProgress)
        return kQuietBackupBusy;
    char* buffers[WorkBufferCount];
    if (!TakePathBuffers(buffers)) {
        quietBackupError = ERROR_NOT_ENOUGH_MEMORY;
        return kQuietBackupFailed;
    }
    HANDLE lock = TryTakeOperationLock();
    if (!lock) {
        ReleasePathBuffers(buffers);
        return kQuietBackupBusy;
    }
    backupInProgress = 1;
    ClearCopyFailures();
    char* source = buffers[0];
    char* destination = buffers[1];
    char* prefix = buffers[2];

    CreateDirectoryA(folder, nullptr);
    BackupRun run = {};
    run.untorn = true;
    run.prefix = ComposePath(prefix, folder, "\\") ? prefix : nullptr;
    const char* failedCoreFile = run.prefix ? CopyIntoFolder(run, source, destination) : CoreFiles[0];
    ReleaseOperationLock(lock);

    QuietBackupOutcome outcome = kQuietBackupDone;
    if (run.torn)
        outcome = kQuietBackupTorn;
    else if (run.paused)
        outcome = kQuietBackupPaused;
    else if (failedCoreFile || CopyFailureCount() > 0)
        outcome = kQuietBackupFailed;
    quietBackupError = outcome == kQuietBackupFailed ? FirstCopyFailureError() : 0;
    backupInProgress = 0;
    ReleasePathBuffers(buffers);
    return outcome;
}

DWORD QuietBackupError()
{
    return quietBackupError;
}
