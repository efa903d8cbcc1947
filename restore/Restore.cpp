#include "Restore.h"

#include "KeptFolder.h"
#include "RestorePlan.h"
#include "RestoreQuestion.h"
#include "fileops/CopyFailures.h"
#include "fileops/FileCopy.h"
#include "fileops/FileSet.h"
#include "fileops/PathBuffer.h"
#include "fileops/Progress.h"
#include "fileops/Staging.h"
#include "history/BackupFolder.h"
#include "history/Chain.h"
#include "history/Checksums.h"
#include "history/Composition.h"
#include "history/History.h"
#include "history/Layout.h"
#include "host/HostFiles.h"
#include "host/HostSettings.h"
#include "operation/Feedback.h"
#include "operation/OperationLock.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

int restoreInProgress = 0;

// Before anything is copied: the host's core set that an interrupted restore left half placed is
// finished or undone, then whatever else it left staged goes, and every kept folder it left
// unfinished. Returns the core file that stands in the way, or null.
static const char* FinishInterruptedRestore()
{
    FILETIME created[CoreFileCount];
    int failed = RecoverFileSet(homeDir, CoreFiles, CoreFileCount, created);
    if (failed != CoreFileCount)
        return CoreFiles[failed];
    for (const char* hostDir : {homeDir, portraitDir, lineageDir})
        ClearStaging(hostDir);
    RemoveUnfinishedKeptFolders();
    return nullptr;
}

// Flushed as a backup's core set is, since the kept folder may be all that is left of them.
static bool KeepCoreFiles(const RestorePlan& plan, const char* kept, char* path)
{
    int count = plan.keptCoreCount;
    if (count == 0)
        return true;
    FILETIME created[CoreFileCount];
    bool whole = StageFileSet(homeDir, kept, plan.keptCoreFiles, count, created, path) == count &&
                 PlaceFileSet(kept, plan.keptCoreFiles, count, created, path) == count;
    for (int i = 0; i < count && whole; ++i)
        CountFileDone();
    return whole;
}

// Each host file that the plan replaces in folder keeps its size and times in the kept folder.
static bool KeepFolderFiles(const ComposedBackup* backup, const FolderPlan& folder, const char* subfolder,
                            const char* kept)
{
    char keptDir[PathBufferSize];
    if (!ComposePath(keptDir, kept, subfolder)) {
        NoteCopyFailure(subfolder);
        return false;
    }
    WIN32_FIND_DATAA copy;
    WIN32_FIND_DATAA hostFile;
    bool whole = true;
    for (size_t i = 0; i < ComposedFileCount(backup, folder.area) && whole; ++i) {
        if (folder.changes[i] != kKeepAndReplace)
            continue;
        ComposedFileAt(backup, folder.area, i, copy);
        if (LookUpHostFile(folder, copy.cFileName, hostFile)) {
            whole = CopyFoundFile(hostFile, folder.hostDir, keptDir);
            CountFileDone();
        } else {
            NoteCopyFailure(copy.cFileName);  // gone since the decision
            whole = false;
        }
    }
    RemoveStagingFolder(keptDir);
    return whole;
}

// Everything that the plan replaces, into a new kept folder, before anything of the host changes.
// kept receives the folder's prefix, or "" when there is nothing to keep or the keeping failed:
// then the folder is gone again.
static bool KeepWhatWillChange(const RestorePlan& plan, char* kept, char* path)
{
    kept[0] = '\0';
    if (PlanKeptCount(plan) == 0)
        return true;
    if (!MakeKeptFolder(kept))
        return false;
    bool whole = KeepCoreFiles(plan, kept, path) &&
                 KeepFolderFiles(plan.backup, plan.folders[0], kPictureSubfolder, kept) &&
                 KeepFolderFiles(plan.backup, plan.folders[1], kLineageSubfolder, kept) && FinishKeptFolder(kept);
    if (!whole) {
        RemoveKeptFolder(kept);
        kept[0] = '\0';
    }
    return whole;
}

// The differing files of folder into the host's, each from its own directory. Returns how many
// host files changed.
static int RestoreFolderFiles(const ComposedBackup* backup, const FolderPlan& folder)
{
    WIN32_FIND_DATAA copy;
    int changed = 0;
    bool anyTried = false;
    for (size_t i = 0; i < ComposedFileCount(backup, folder.area); ++i) {
        CountFileDone();
        if (folder.changes[i] == kLeave)
            continue;
        const char* fromDir = ComposedFileAt(backup, folder.area, i, copy);
        if (folder.changes[i] == kHeld) {
            NoteCopyFailure(copy.cFileName);
            continue;
        }
        anyTried = true;
        if (CopyFoundFile(copy, fromDir, folder.hostDir))
            ++changed;
    }
    // Asking for a staging folder that no copy made would read a large host folder for nothing.
    if (anyTried)
        RemoveStagingFolder(folder.hostDir);
    return changed;
}

// The core set is staged before the pictures and lineage files, so that a host file it cannot
// replace leaves the host's folders exactly as they were. A kept folder stays once anything of
// the host changed. Returns the core file that failed, or null.
static const char* ChangeHost(const RestorePlan& plan, const char* kept, char* path)
{
    FILETIME created[CoreFileCount];
    int failed = CoreFileCount;
    if (plan.placeCoreSet)
        failed = StageFileSetFrom(plan.coreSources, homeDir, CoreFiles, CoreFileCount, created, path);
    if (failed != CoreFileCount) {
        RemoveKeptFolder(kept);
        return CoreFiles[failed];
    }
    int changed = RestoreFolderFiles(plan.backup, plan.folders[0]) + RestoreFolderFiles(plan.backup, plan.folders[1]);
    if (!plan.placeCoreSet)
        return nullptr;
    bool earlierStands;
    failed = PlaceFileSet(homeDir, CoreFiles, CoreFileCount, created, path, earlierStands);
    for (int i = 0; i < failed; ++i)
        CountFileDone();
    if (failed == CoreFileCount)
        return nullptr;
    if (earlierStands && changed == 0)
        RemoveKeptFolder(kept);
    return CoreFiles[failed];
}

// The backup folder that the chosen folder belongs to: itself, or the one whose generation it is.
static bool ComposeBackupFolderPrefix(const char* folder, char* prefix)
{
    return BackupFolderOfGeneration(folder, prefix) || ComposePath(prefix, folder, "\\");
}

// The folders whose listings the decision read: the backup folder's areas and its earlier backups,
// the chosen folder, and the host's three.
static void ReadWitness(const char* folder, char* prefix, char* path, RestoreWitness& witness)
{
    std::memset(&witness, 0, sizeof witness);
    const char* hostDirs[] = {homeDir, portraitDir, lineageDir};
    int next = 0;
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    auto note = [&](const char* dir) {
        if (dir && GetFileAttributesExA(dir, GetFileExInfoStandard, &attributes))
            witness.folderTimes[next] = attributes.ftLastWriteTime;
        ++next;
    };
    bool composed = ComposeBackupFolderPrefix(folder, prefix);
    for (int area = 0; area < LayoutAreaCount; ++area)
        note(composed && ComposeAreaDir(path, prefix, area) ? path : nullptr);
    note(composed && ComposePath(path, prefix, kEarlierBackupsFolder) ? path : nullptr);
    note(folder);
    for (const char* hostDir : hostDirs)
        note(hostDir);
    ReadCoreSetStamp(homeDir, witness.hostCoreSet);
}

static bool SameWitness(const RestoreWitness& a, const RestoreWitness& b)
{
    for (size_t i = 0; i < sizeof a.folderTimes / sizeof a.folderTimes[0]; ++i) {
        if (CompareFileTime(&a.folderTimes[i], &b.folderTimes[i]) != 0)
            return false;
    }
    return a.hostCoreSet.whole == b.hostCoreSet.whole && SameCoreSetStamp(a.hostCoreSet, b.hostCoreSet);
}

// The decision made for the question, when nothing it read has changed since and it noted no
// failure (what it noted is counted again by a decision anew); otherwise a decision anew.
static const char* DecideOnceMore(RestoreJob& job, char* prefix, char* path)
{
    RestoreWitness now;
    ReadWitness(job.folder, prefix, path, now);
    if (job.decisionKept && SameWitness(job.witness, now))
        return job.decisionStop;
    ReleaseRestorePlan(job.plan);
    job.decidedAgain = true;
    return DecideRestore(job.folder, job.plan);
}

// A copy that would come back damaged, noted: the first by its name and folder, the rest counted.
static void NoteIfDamaged(ChecksumBook* book, const char* fromDir, LayoutArea area, const WIN32_FIND_DATAA& copy,
                          RestoreOutcome& outcome)
{
    char holder[PathBufferSize];
    if (!ComposePath(holder, fromDir, ""))
        return;
    holder[std::strlen(holder) - std::strlen(LayoutAreaFolders[area])] = '\0';
    if (CheckCopy(book, holder, area, copy) != kCopyDamaged || outcome.damagedCount++ > 0)
        return;
    ComposeText(outcome.damagedName, sizeof outcome.damagedName, copy.cFileName, "");
    // By its full path without the trailing backslash, as the question names the backup folder.
    DWORD length = GetFullPathNameA(fromDir, sizeof outcome.damagedFolder, outcome.damagedFolder, nullptr);
    if (length == 0 || length >= sizeof outcome.damagedFolder)
        ComposeText(outcome.damagedFolder, sizeof outcome.damagedFolder, fromDir, "");
    length = static_cast<DWORD>(std::strlen(outcome.damagedFolder));
    if (length > 0 && outcome.damagedFolder[length - 1] == '\\')
        outcome.damagedFolder[length - 1] = '\0';
}

// Every copy that the plan brings back is read against its checksum before anything of the host
// is kept or replaced: a damaged one, and nothing is restored.
static bool FindDamagedCopies(const RestorePlan& plan, const char* prefix, RestoreOutcome& outcome)
{
    ChecksumBook* book = OpenChecksumBook(prefix);
    WIN32_FIND_DATAA copy;
    char fromDir[PathBufferSize];
    for (int i = 0; plan.placeCoreSet && i < CoreFileCount; ++i) {
        if (SplitPath(plan.coreSources[i], fromDir, nullptr) && FindOneFile(plan.coreSources[i], copy))
            NoteIfDamaged(book, fromDir, kTopArea, copy, outcome);
    }
    for (const FolderPlan& folder : plan.folders) {
        for (size_t i = 0; i < ComposedFileCount(plan.backup, folder.area); ++i) {
            if (folder.changes[i] != kAdd && folder.changes[i] != kKeepAndReplace)
                continue;
            const char* dir = ComposedFileAt(plan.backup, folder.area, i, copy);
            NoteIfDamaged(book, dir, folder.area, copy, outcome);
        }
    }
    CloseChecksumBook(book);
    return outcome.damagedCount > 0;
}

// Check, keep, change.
static void RestoreChanges(RestoreJob& job, const char* prefix, char* kept, char* path)
{
    RestorePlan& plan = job.plan;
    RestoreOutcome& outcome = job.outcome;
    outcome.refused = plan.refused;
    if (plan.refused)
        outcome.broken = plan.broken;
    if (outcome.failedCoreFile || plan.refused)
        return;
    // What it keeps first counts too: on a large restore the keeping is most of the time.
    CountFilesToGo(static_cast<LONG>(ComposedFileCount(plan.backup, plan.folders[0].area) +
                                     ComposedFileCount(plan.backup, plan.folders[1].area) + PlanKeptCount(plan)) +
                   (plan.placeCoreSet ? CoreFileCount : 0));
    if (FindDamagedCopies(plan, prefix, outcome))
        return;
    outcome.nothingRestored = !KeepWhatWillChange(plan, kept, path);
    if (!outcome.nothingRestored)
        outcome.failedCoreFile = ChangeHost(plan, kept, path);
}

bool StartRestore(RestoreJob& job, const char* folder)
{
    if (restoreInProgress)
        return false;
    restoreInProgress = 1;
    std::memset(&job, 0, sizeof job);
    if (!ComposePath(job.folder, folder, ""))
        job.folder[0] = '\0';
    return true;
}

// Without the lock: it only reads, and the copying checks that what it read still holds.
void DecideRestoreJob(RestoreJob& job)
{
    BindTally(&job.tally);
    char prefix[PathBufferSize], path[PathBufferSize];
    ReadWitness(job.folder, prefix, path, job.witness);
    job.finding = DecideForQuestion(job.folder, job.plan, job.decisionStop, job.question);
    job.decisionKept = job.tally.failureCount == 0;
    BindTally(nullptr);
}

void DropRestore(RestoreJob& job)
{
    ReleaseRestorePlan(job.plan);
    messageBeep(OperationSound);
    restoreInProgress = 0;
}

// Only a real Yes overwrites the host's data: 0 means the question could not even be shown.
bool AskToRestore(RestoreJob& job)
{
    bool yes = !TellUnaskedFinding(job.finding, job.folder, job.plan.broken) &&
               messageBox(GetActiveWindow(), job.question, AppTitle, MB_YESNO | MB_ICONQUESTION) == IDYES;
    if (!yes)
        DropRestore(job);
    return yes;
}

bool BeginRestore(RestoreJob& job)
{
    job.lock = TakeOperationLock();
    if (!job.lock) {
        DropRestore(job);
        return false;
    }
    ResetTally(job.tally);
    std::memset(&job.outcome, 0, sizeof job.outcome);
    job.buffersTaken = job.folder[0] && TakePathBuffers(job.buffers);
    if (job.buffersTaken)
        messageBeep(OperationSound);
    return true;
}

// All the copying that follows a Yes; what the user is told comes after it. The backup folder's
// history is settled first, as before a backup into it.
void CopyRestore(RestoreJob& job)
{
    BindTally(&job.tally);
    RestoreOutcome& outcome = job.outcome;
    if (!job.buffersTaken) {
        outcome.failedCoreFile = CoreFiles[0];
        BindTally(nullptr);
        return;
    }
    char* path = job.buffers[0];
    char* kept = job.buffers[1];
    char* prefix = job.buffers[2];

    outcome.failedCoreFile = FinishInterruptedRestore();
    bool settled = !outcome.failedCoreFile && ComposeBackupFolderPrefix(job.folder, prefix) && RecoverHistory(prefix);
    if (settled) {
        outcome.failedCoreFile = DecideOnceMore(job, prefix, path);
        RestoreChanges(job, prefix, kept, path);
    } else if (!outcome.failedCoreFile && job.tally.failureCount == 0) {
        outcome.failedCoreFile = CoreFiles[0];
    }
    BindTally(nullptr);
}

static void ReportRestore(const RestoreJob& job)
{
    const RestoreOutcome& outcome = job.outcome;
    if (outcome.refused)
        ReportBrokenChain(outcome.broken.generation, outcome.broken.missing);
    else if (outcome.damagedCount > 0)
        ReportDamagedCopies(outcome.damagedName, outcome.damagedFolder, outcome.damagedCount);
    else if (outcome.nothingRestored)
        ReportNothingRestored(job.tally);
    else
        ReportCopyFailures(job.tally, outcome.failedCoreFile);
}

void EndRestore(RestoreJob& job)
{
    // Released before the box: a box left open must not keep the other copies out.
    ReleaseOperationLock(job.lock);
    if (job.buffersTaken)
        ReleasePathBuffers(job.buffers);
    ReleaseRestorePlan(job.plan);
    ReportRestore(job);
    messageBeep(OperationSound);
    restoreInProgress = 0;
}

// On this thread, start to end. The job is large: it lives on the heap.
void RestoreFromFolder(const char* folder)
{
    RestoreJob* job = static_cast<RestoreJob*>(std::malloc(sizeof(RestoreJob)));
    if (!job)
        return;
    if (StartRestore(*job, folder)) {
        DecideRestoreJob(*job);
        if (AskToRestore(*job) && BeginRestore(*job)) {
            CopyRestore(*job);
            EndRestore(*job);
        }
    }
    std::free(job);
}
