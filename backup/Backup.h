// Quick backup: the backup set into a folder of the current directory, keeping what it replaces
// as the folder's earlier backups.
#pragma once
#include "fileops/PathBuffer.h"
#include "fileops/Tally.h"

#include <windows.h>

extern int backupInProgress;  // guards against a second backup from inside the error box

// One backup's state from its start to its end: what the window's thread hands to the worker and
// gets back. Its tally is its own, reset once it holds the lock.
struct BackupJob {
    char folder[PathBufferSize];
    char source[PathBufferSize];  // a backup folder's prefix whose newest copies are backed up, or "" for the host's
    char* buffers[WorkBufferCount];
    HANDLE lock;
    Tally tally;
    // The outcome, once copied.
    const char* failedCoreFile;  // or null
    bool stopped;
    bool folderNotMade;  // nothing was copied: the tally names the folder, and why
    bool torn;    // a quiet one whose core set changed while it was copied
    bool paused;  // a quiet one that found no room above the floor of free space
    bool noRoom;  // one the user started that would not fit above that floor: nothing was copied
    ULONGLONG need, floor, freeBytes;  // what it would write, the floor, what the disk had free
    bool outOfRoom;  // one the user started that filled the disk all the same: undone whole
};

void BackupToFolder(const char* folder);
// The same in three parts, for a caller that copies on a thread of its own. BeginBackup asks, on
// the window's thread: false when nothing is to be copied (another backup runs, or the lock is
// held: its box has told so); then the start sound. CopyBackup copies, on any thread, with no box,
// sound or window; a stop asked (the job's tally) undoes the backup whole. It copies nothing when
// what it would write does not fit on the disk above the floor of free space that automatic backups
// keep, and a disk that fills all the same undoes it whole too. EndBackup tells, on the window's
// thread: the lock released, the box of failures, of the room or of the full disk (none once
// stopped), the end sound.
bool BeginBackup(BackupJob& job, const char* folder);
void CopyBackup(BackupJob& job);
void EndBackup(BackupJob& job);

// What became of a backup made without a sound or a box.
enum QuietBackupOutcome {
    kQuietBackupDone,    // the backup is made (or nothing had changed)
    kQuietBackupFailed,  // the tally names the file and says why
    kQuietBackupTorn,    // a core file changed while it was copied: undone, the folder as before
    kQuietBackupBusy,    // another operation runs here or in another copy: nothing done
    kQuietBackupStopped, // asked to stop: undone, the folder as before
    kQuietBackupPaused,  // even without its earlier backups the disk would fall below the floor of
                         // free space: nothing written, nothing removed
};
// The same backup as BackupToFolder, but silent, and a core set that changed on the host while it
// was copied (by size or last-write time) does not count: the backup is undone. It keeps the floor
// of free space (the "Keep Free MiB" setting) on its disk, giving up the oldest earlier backups of
// the folder first. error, when given, receives the system's code of the first failure, or 0.
QuietBackupOutcome BackupQuietly(const char* folder, DWORD* error = nullptr);
// The same in three parts, as BeginBackup's; false, with the outcome, when nothing is copied.
bool BeginQuietBackup(BackupJob& job, const char* folder, QuietBackupOutcome& outcome);
// The same from the newest copies of another backup folder (a prefix) instead of the host's files:
// a second copy of a backup. A copy whose bytes are not those its checksum was recorded for undoes
// the backup, so that damage in one folder never spreads to the other; it is the failure noted.
bool BeginQuietBackupFrom(BackupJob& job, const char* source, const char* folder, QuietBackupOutcome& outcome);
void CopyQuietBackup(BackupJob& job);
QuietBackupOutcome EndQuietBackup(BackupJob& job);

// The copies of the folder's newest backup (a prefix) that a check marked damaged, but for core
// files, whose files on the host are still those they were copied from: how many, or each copied
// again over its damaged copy through the staging (a failure noted, the damaged copy left as it
// was), with its checksum recorded, returning how many were. A backup does the same first.
int CountDamagedToCopyAgain(const char* prefix);
int CopyDamagedAgain(const char* prefix);

// Called once the core set is staged, before the host's core files are read again; tests change a
// core file there, as a host that saves in the middle of a backup would.
extern void (*afterCoreSetStaged)();
