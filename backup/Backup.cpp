#include "Backup.h"

#include "fileops/Checksum.h"
#include "fileops/CopyFailures.h"
#include "fileops/FileCopy.h"
#include "fileops/FileSet.h"
#include "fileops/FolderListing.h"
#include "fileops/FolderWalk.h"
#include "fileops/PathBuffer.h"
#include "fileops/Progress.h"
#include "fileops/SameFile.h"
#include "fileops/Staging.h"
#include "history/Chain.h"
#include "history/Checksums.h"
#include "history/History.h"
#include "history/Layout.h"
#include "history/Room.h"
#include "history/Thinning.h"
#include "host/HostFiles.h"
#include "host/HostSettings.h"
#include "operation/Feedback.h"
#include "operation/OperationLock.h"
#include "settings/UserSettings.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

int backupInProgress = 0;

static void NothingToDo() {}
void (*afterCoreSetStaged)() = NothingToDo;

// The host's files of one kind: pictures, lineage files (the digit-named entries) or albums.
struct HostArea {
    const char* dir;  // the host's folder, or null when its key names none
    const char* pattern;
    FindFilter accept;  // null: every file
    FolderListing* listing;
    bool listed;  // the listing is whole: the copying goes through it
    LayoutArea into;        // where in the backup folder its copies go
    FolderListing* copies;  // of a listed area: the copies there, or null
    bool copiesWhole;
};

// Listed before anything is copied, in the one walk of the host's folder that the backup makes, so
// that the progress knows its total from the start, and with it the one walk of its copies' folder,
// so that the room it needs is known too. A listing that cannot be had whole (no memory, a walk that
// ended on an error) leaves the copying to the walk itself, whose files then count as they are met.
static void ListHostArea(HostArea& area, const char* prefix, char* source, char* destination)
{
    area.listing = area.copies = nullptr;
    area.listed = area.dir && ComposePath(source, area.dir, area.pattern) &&
                  ReadMatchingListing(source, area.accept, &area.listing);
    area.copiesWhole = area.listed && ComposeAreaDir(destination, prefix, area.into) &&
                       ReadWholeFolderListing(destination, &area.copies);
    CountFilesToGo(static_cast<LONG>(ListedFileCount(area.listing)));
}

static void ReleaseHostArea(HostArea& area)
{
    ReleaseFolderListing(area.listing);
    ReleaseFolderListing(area.copies);
}

// Into destination (a prefix); those whose copies still match are left as they are, and what the
// others replace is kept. An absent host folder is nothing to back up, not a failure.
static void BackupHostArea(const HostArea& area, const char* destination, const Keeping* keeping, char* source)
{
    if (area.listed)
        UpdateListedFiles(area.listing, area.dir, destination, area.copies, area.copiesWhole, keeping);
    else if (!area.dir || !ComposePath(source, area.dir, area.pattern))
        return;
    else if (area.accept)
        UpdateMatchingFilesFiltered(source, destination, area.accept, keeping);
    else
        UpdateMatchingFiles(source, destination, keeping);
}

// The digit-named entries, into a subfolder of the backup folder.
static void BackupDigitNamedFiles(const HostArea& area, const char* prefix, const char* subfolder,
                                  const Keeping* keeping, char* source, char* destination)
{
    if (!ComposePath(destination, prefix, subfolder))
        return;
    CreateDirectoryA(destination, nullptr);
    BackupHostArea(area, destination, keeping, source);
}

// What a first backup found in its folder, so that undoing it takes away only what it made.
struct FolderBefore {
    bool present[LayoutAreaCount];
    FolderListing* listing[LayoutAreaCount];
};

// How one backup runs: quietly, a core set that changed during the copies stops it; asked to
// stop (the job's tally), it is undone whole.
struct BackupRun {
    const char* prefix;
    NewGeneration generation;
    bool untorn;          // a quiet run checks the host's core set before and after
    CoreSetStamp before;  // read before the first copy
    bool torn;
    bool stopped;
    bool folderMade;      // the backup made the folder itself
    FolderBefore found;   // for a folder that held no backup
    bool paused;          // a quiet run found no room above the floor
    bool noRoom;          // a user's run would not fit above it: nothing copied
    ULONGLONG floor;      // the free space it leaves on the folder's disk
    ULONGLONG need;       // of a user's run: what it would write
    ULONGLONG freeBytes;  // what the disk had free before it
    const char* home;     // where the core set and the albums come from: the host's folder, or a backup's top
    const char* source;   // the backup folder whose copies are backed up, or null for the host
    char sourceAreas[LayoutAreaCount][PathBufferSize];
    HostArea pictures, lineage, albums;
    StagedSums sums;      // the checksums of the copies it stages, for the folder's record
};

// Seen between two files, or between two steps of the backup; once seen, it stays.
static bool Stopped(BackupRun& run)
{
    run.stopped = run.stopped || StopAsked();
    return run.stopped;
}

// A folder that held no backup has no generation to undo: the files that were not there before
// go, and the folders that the backup made.
static void NoteFolderBefore(BackupRun& run)
{
    for (int area = 0; area < LayoutAreaCount; ++area) {
        char dir[PathBufferSize];
        bool composed = ComposeAreaDir(dir, run.prefix, area);
        run.found.present[area] = composed && (area == kTopArea ? !run.folderMade : Present(dir));
        run.found.listing[area] = composed ? ReadFolderListing(dir) : nullptr;
    }
}

static void ForgetFolderBefore(BackupRun& run)
{
    for (FolderListing*& listing : run.found.listing) {
        ReleaseFolderListing(listing);
        listing = nullptr;
    }
}

static void TakeAwayFirstBackup(BackupRun& run)
{
    for (int area = LayoutAreaCount - 1; area >= 0; --area) {
        char dir[PathBufferSize];
        char path[PathBufferSize];
        if (!ComposeAreaDir(dir, run.prefix, area))
            continue;
        WIN32_FIND_DATAA earlier;
        ForEachFile(dir, [&](const WIN32_FIND_DATAA& file) {
            if (!FindListedFile(run.found.listing[area], file.cFileName, earlier) &&
                ComposePath(path, dir, file.cFileName))
                DeleteAnyFile(path);
            return true;
        });
        if (!run.found.present[area])
            RemoveDirectoryA(dir);
    }
}

// The folder as it was before the backup began.
static void UndoBackup(BackupRun& run)
{
    if (run.generation.prefix[0])
        UndoGeneration(run.prefix, run.generation);
    else
        TakeAwayFirstBackup(run);
}

// A backup of another backup folder's copies counts only when every copy it staged was sound: a
// damaged one is noted as the failure, and the backup undone.
static bool FromSoundCopies(const BackupRun& run, char* damaged)
{
    if (!run.source || StagedFromSoundCopies(run.source, run.prefix, run.sums, damaged))
        return true;
    SetLastError(ERROR_CRC);
    NoteCopyFailure(damaged);
    return false;
}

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
    int failed = StageFileSet(run.home, run.prefix, CoreFiles, CoreFileCount, created, source);
    if (failed == CoreFileCount && run.untorn) {
        afterCoreSetStaged();
        CoreSetStamp after;
        ReadCoreSetStamp(run.home, after);
        run.torn = !after.whole || !SameCoreSetStamp(run.before, after);
    }
    if (failed == CoreFileCount && (run.torn || Stopped(run))) {
        DiscardFileSet(run.prefix, CoreFiles, CoreFileCount);
        return nullptr;
    }
    const Keeping* keeping = KeepingOf(run.generation, kTopArea);
    bool earlierStands;
    if (failed == CoreFileCount)
        failed = PlaceFileSet(run.prefix, CoreFiles, CoreFileCount, created, source, earlierStands,
                              keeping ? keeping->keepDir : nullptr);
    for (int i = 0; i < failed; ++i)
        CountFileDone();
    if (failed != CoreFileCount)
        return CoreFiles[failed];
    BackupHostArea(run.albums, run.prefix, keeping, source);
    return nullptr;
}

// A copy that a check found damaged keeps its source's size and times, so that the areas' updates
// would leave it as it is: where its source is still that file, it is made again, through the same
// staging, and not kept, since the backup it stands in held that file too and takes it from the new
// copy. One whose source has changed since is replaced and kept as any changed copy is; a core file
// is made again with its set at the next backup. sourceDirs are where each area's copies come from
// (the host's folders, or the backup folder that a second copy is made of). Returns how many are
// (or, counting, could be).
static int MakeDamagedAgain(const char* prefix, const char* const sourceDirs[LayoutAreaCount], bool copy)
{
    RecordEntry* damaged;
    size_t count = ReadDamagedCopies(prefix, &damaged);
    char source[PathBufferSize], destination[PathBufferSize];
    WIN32_FIND_DATAA found;
    bool anyCopied[LayoutAreaCount] = {};
    int made = 0;
    for (size_t i = 0; i < count && !StopAsked(); ++i) {
        const RecordEntry& entry = damaged[i];
        const char* hostDir = sourceDirs[entry.area];
        if (!hostDir || (entry.area == kTopArea && CoreFileIndex(entry.name) >= 0) ||
            !ComposePath(source, hostDir, entry.name) || !FindOneFile(source, found) ||
            !SameFile({entry.sizeHigh, entry.sizeLow, entry.lastWrite, entry.created}, SizeAndTimesOf(found)) ||
            !ComposeAreaDir(destination, prefix, entry.area))
            continue;
        made += !copy || CopyFoundFile(found, hostDir, destination);
        anyCopied[entry.area] = anyCopied[entry.area] || copy;
    }
    for (int area = 0; area < LayoutAreaCount; ++area) {
        if (anyCopied[area] && ComposeAreaDir(destination, prefix, area))
            RemoveStagingFolder(destination);
    }
    std::free(damaged);
    return made;
}

static const char* const* HostDirs()
{
    static const char* dirs[LayoutAreaCount];
    dirs[kTopArea] = homeDir;
    dirs[kPictureArea] = portraitDir;
    dirs[kLineageArea] = lineageDir;
    return dirs;
}

int CountDamagedToCopyAgain(const char* prefix)
{
    return MakeDamagedAgain(prefix, HostDirs(), false);
}

int CopyDamagedAgain(const char* prefix)
{
    StagedSums sums = {};
    Tally& tally = BoundTally();
    tally.sums = &sums;
    int made = MakeDamagedAgain(prefix, HostDirs(), true);
    tally.sums = nullptr;
    RecordChecksums(prefix, sums);
    ReleaseStagedSums(sums);
    return made;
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

// A backup the user starts has no earlier backups to give up: it begins only when what it will
// write (the copies that differ, the core set, the history's files) leaves the floor free. Unknown
// free space is no reason to stop, as for a quiet one.
static bool RoomForUserBackup(BackupRun& run)
{
    CoreSetStamp coreSet;
    ReadCoreSetStamp(run.home, coreSet);
    run.floor = FloorBytes(coreSet);
    run.need = BytesToWrite(coreSet);
    if (!ReadFreeBytes(run.prefix, run.freeBytes))
        return true;
    // Every file copied anew is the most it can write: only when that does not fit are the files
    // whose copies differ counted, each looked up in its folder's listing. An area that could not be
    // listed whole is not known, and counts nothing.
    ULONGLONG most = run.need;
    for (const HostArea* area : {&run.pictures, &run.lineage, &run.albums})
        most += BytesToCopy(area->listing, nullptr, kClusterBytes);
    if (LeavesFloor(run.freeBytes, run.floor, most))
        return true;
    for (const HostArea* area : {&run.pictures, &run.lineage, &run.albums})
        run.need += BytesToCopy(area->listing, area->copies, kClusterBytes);
    run.noRoom = !LeavesFloor(run.freeBytes, run.floor, run.need);
    return !run.noRoom;
}

// Every copy the backup makes, once the folder's history is settled: pictures, lineage files, the
// core set and albums, each replaced copy kept in the new generation; then that generation
// finished (or the backup undone, when torn, stopped, or the disk filled under a user's run), and
// the history thinned. Returns the core file that failed, or null; what stopped the backup before
// it began (no room above the floor, among others) is noted.
static const char* CopyIntoFolder(BackupRun& run, char* source, char* destination)
{
    CountFilesToGo(CoreFileCount);
    if (!RecoverHistory(run.prefix))
        return nullptr;
    // Quietly, a core set that is not whole is a save under way, as one that changes is: no
    // backup, and nothing to tell.
    if (run.untorn) {
        ReadCoreSetStamp(run.home, run.before);
        if (!run.before.whole) {
            run.torn = true;
            return nullptr;
        }
        run.floor = FloorBytes(run.before);
        run.paused = !MakeRoom(run.prefix, run.floor, BytesToWrite(run.before));
        if (run.paused)
            return nullptr;
    }
    for (HostArea* area : {&run.pictures, &run.lineage, &run.albums})
        ListHostArea(*area, run.prefix, source, destination);
    if (!run.untorn && !RoomForUserBackup(run))
        return nullptr;
    if (!BeginGeneration(run.prefix, run.generation))
        return nullptr;
    if (!run.generation.prefix[0])
        NoteFolderBefore(run);
    const char* sourceDirs[LayoutAreaCount] = {run.home, run.pictures.dir, run.lineage.dir};
    MakeDamagedAgain(run.prefix, sourceDirs, true);
    BackupDigitNamedFiles(run.pictures, run.prefix, kPictureSubfolder, KeepingOf(run.generation, kPictureArea),
                          source, destination);
    BackupDigitNamedFiles(run.lineage, run.prefix, kLineageSubfolder, KeepingOf(run.generation, kLineageArea),
                          source, destination);
    const char* failedCoreFile = Stopped(run) ? nullptr : BackupCoreFilesAndAlbums(run, source);
    bool undone = run.torn || Stopped(run) || !FromSoundCopies(run, source);
    if (undone)
        UndoBackup(run);
    ForgetFolderBefore(run);
    if (undone)
        return nullptr;
    // Undone for want of room for the record: the core set is not backed up either.
    if (!FinishGeneration(run.prefix, run.generation)) {
        if (!failedCoreFile)
            failedCoreFile = CoreFiles[0];
    } else {
        RecordChecksums(run.prefix, run.sums);
    }
    ThinHistory(run.prefix);
    // What the estimate did not know of (pictures, lineage files, albums) may have taken the floor.
    if (run.untorn)
        MakeRoom(run.prefix, run.floor, 0);
    return failedCoreFile;
}

// The folder as the boxes name it: its full path, or as given when that does not fit.
static const char* FullPathOf(const char* folder, char full[PathBufferSize])
{
    DWORD length = GetFullPathNameA(folder, PathBufferSize, full, nullptr);
    return length && length < PathBufferSize ? full : folder;
}

// A folder that cannot be made (a read-only disk, a folder that refuses writes) stops the backup
// before anything is copied: its own error is the reason the user is told, not those of the copies
// that would each fail for want of it.
static bool MakeBackupFolder(BackupRun& run, const char* folder)
{
    run.folderMade = CreateDirectoryA(folder, nullptr) != FALSE;
    DWORD error = GetLastError();
    DWORD attributes = GetFileAttributesA(folder);
    if (run.folderMade || (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)))
        return true;
    char full[PathBufferSize];
    const char* named = FullPathOf(folder, full);
    SetLastError(error);
    NoteCopyFailure(named);
    return false;
}

// The host's folders, or the areas of the backup folder whose copies are backed up (a folder that
// does not fit leaves its area without files).
static void PrepareSource(BackupRun& run, const BackupJob& job)
{
    const char* dirs[LayoutAreaCount] = {homeDir, portraitDir, lineageDir};
    if (job.source[0]) {
        run.source = job.source;
        for (int area = 0; area < LayoutAreaCount; ++area)
            dirs[area] = ComposeAreaDir(run.sourceAreas[area], job.source, area) ? run.sourceAreas[area] : nullptr;
    }
    run.home = dirs[kTopArea];
    run.pictures = {dirs[kPictureArea], kPicturePattern, StartsWithDigit, nullptr, false, kPictureArea, nullptr, false};
    run.lineage = {dirs[kLineageArea], kLineagePattern, StartsWithDigit, nullptr, false, kLineageArea, nullptr, false};
    run.albums = {dirs[kTopArea], kAlbumPattern, nullptr, nullptr, false, kTopArea, nullptr, false};
}

static void PrepareRun(BackupRun& run, const BackupJob& job, bool untorn)
{
    std::memset(&run, 0, sizeof run);
    run.untorn = untorn;
    PrepareSource(run, job);
    run.prefix = job.folder[0] && ComposePath(job.buffers[2], job.folder, "\\") ? job.buffers[2] : nullptr;
}

// The copying alone: no box, no sound, no window; on whichever thread the caller chose, which
// counts into the job's tally meanwhile.
static void CopyJob(BackupJob& job, bool untorn)
{
    BindTally(&job.tally);
    BackupRun run;
    PrepareRun(run, job, untorn);
    job.failedCoreFile = CoreFiles[0];
    job.tally.undoWhenFull = !untorn;
    job.folderNotMade = run.prefix && !MakeBackupFolder(run, job.folder);
    if (job.folderNotMade) {
        job.failedCoreFile = nullptr;
    } else if (run.prefix) {
        job.tally.sums = &run.sums;
        job.failedCoreFile = CopyIntoFolder(run, job.buffers[0], job.buffers[1]);
        job.tally.sums = nullptr;
        ReleaseStagedSums(run.sums);
        // A backup that wrote nothing leaves no folder of its own behind (it goes only when empty).
        if (run.folderMade && (run.paused || run.torn || run.noRoom))
            RemoveDirectoryA(job.folder);
    }
    for (HostArea* area : {&run.pictures, &run.lineage, &run.albums})
        ReleaseHostArea(*area);
    job.stopped = run.stopped;
    job.torn = run.torn;
    job.paused = run.paused;
    job.noRoom = run.noRoom;
    job.need = run.need;
    job.floor = run.floor;
    job.freeBytes = run.freeBytes;
    job.outOfRoom = !untorn && job.tally.diskFilled;
    BindTally(nullptr);
}

// The job's tally and outcome are cleared only once the lock is held: until then another
// operation may be counting into the shared world that the lock guards. A folder name that does
// not fit leaves the job without one, and its copying fails at once.
static bool TakeJob(BackupJob& job, const char* folder, HANDLE lock)
{
    job.lock = lock;
    if (!job.lock)
        return false;
    ResetTally(job.tally);
    job.failedCoreFile = nullptr;
    job.stopped = job.folderNotMade = job.torn = job.paused = job.noRoom = job.outOfRoom = false;
    if (!ComposePath(job.folder, folder, ""))
        job.folder[0] = '\0';
    return true;
}

bool BeginBackup(BackupJob& job, const char* folder)
{
    if (backupInProgress)
        return false;
    backupInProgress = 1;
    if (!TakePathBuffers(job.buffers)) {
        ResetTally(job.tally);
        job.tally.firstFailureError = ERROR_NOT_ENOUGH_MEMORY;
        ReportCopyFailures(job.tally, CoreFiles[0]);
        messageBeep(OperationSound);
        backupInProgress = 0;
        return false;
    }
    if (!TakeJob(job, folder, TakeOperationLock())) {
        backupInProgress = 0;
        ReleasePathBuffers(job.buffers);
        return false;
    }
    messageBeep(OperationSound);
    return true;
}

void CopyBackup(BackupJob& job)
{
    CopyJob(job, false);
}

// A stopped backup is undone and tells nothing but its end.
void EndBackup(BackupJob& job)
{
    // Released before the box: a box left open must not keep the other copies out.
    ReleaseOperationLock(job.lock);
    ReleasePathBuffers(job.buffers);
    char full[PathBufferSize];
    if (job.folderNotMade)
        ReportFolderNotMade(job.tally);
    else if (job.noRoom)
        ReportNoRoom(FullPathOf(job.folder, full), job.need, job.floor, job.freeBytes);
    else if (job.outOfRoom)
        ReportDiskFull(FullPathOf(job.folder, full));
    else if (!job.stopped)
        ReportCopyFailures(job.tally, job.failedCoreFile);
    messageBeep(OperationSound);
    backupInProgress = 0;
}

void BackupToFolder(const char* folder)
{
    BackupJob job = {};
    if (!BeginBackup(job, folder))
        return;
    CopyBackup(job);
    EndBackup(job);
}

bool BeginQuietBackup(BackupJob& job, const char* folder, QuietBackupOutcome& outcome)
{
    return BeginQuietBackupFrom(job, "", folder, outcome);
}

bool BeginQuietBackupFrom(BackupJob& job, const char* source, const char* folder, QuietBackupOutcome& outcome)
{
    outcome = kQuietBackupBusy;
    if (!TakePathBuffers(job.buffers)) {
        ResetTally(job.tally);
        job.tally.firstFailureError = ERROR_NOT_ENOUGH_MEMORY;
        outcome = kQuietBackupFailed;
        return false;
    }
    if (!TakeJob(job, folder, TryTakeOperationLock())) {
        ReleasePathBuffers(job.buffers);
        return false;
    }
    // A source that does not fit leaves the job without a folder: its copying fails at once, and
    // never takes the host's files for the backup's.
    if (!ComposePath(job.source, source, ""))
        job.folder[0] = '\0';
    return true;
}

void CopyQuietBackup(BackupJob& job)
{
    CopyJob(job, true);
}

QuietBackupOutcome EndQuietBackup(BackupJob& job)
{
    ReleaseOperationLock(job.lock);
    ReleasePathBuffers(job.buffers);
    if (job.stopped)
        return kQuietBackupStopped;
    if (job.torn)
        return kQuietBackupTorn;
    if (job.paused)
        return kQuietBackupPaused;
    if (job.failedCoreFile || job.tally.failureCount > 0)
        return kQuietBackupFailed;
    return kQuietBackupDone;
}

QuietBackupOutcome BackupQuietly(const char* folder, DWORD* error)
{
    BackupJob job = {};
    QuietBackupOutcome outcome;
    if (BeginQuietBackup(job, folder, outcome)) {
        CopyQuietBackup(job);
        outcome = EndQuietBackup(job);
    }
    if (error)
        *error = outcome == kQuietBackupFailed ? job.tally.firstFailureError : 0;
    return outcome;
}
