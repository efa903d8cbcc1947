// Quick backup: the backup set into a folder of the current directory, keeping what it replaces
// as the folder's earlier backups.
#pragma once
#include <windows.h>

extern int backupInProgress;  // guards against a second backup from inside the error box

void BackupToFolder(const char* folder);

// What became of a backup made without a sound or a box.
enum QuietBackupOutcome {
    kQuietBackupDone,    // the backup is made (or nothing had changed)
    kQuietBackupFailed,  // FirstCopyFailure() names the file, QuietBackupError() says why
    kQuietBackupTorn,    // a core file changed while it was copied: undone, the folder as before
    kQuietBackupBusy,    // another operation runs here or in another copy: nothing done
    kQuietBackupPaused,  // even without its earlier backups the disk would fall below the floor of
                         // free space: nothing written, nothing removed
};
// The same backup as BackupToFolder, but silent, and a core set that changed on the host while it
// was copied (by size or last-write time) does not count: the backup is undone. It keeps the floor
// of free space (the "Keep Free MiB" setting) on its disk, giving up the oldest earlier backups of
// the folder first.
QuietBackupOutcome BackupQuietly(const char* folder);
// The system's error code of the first failure of the last quiet backup, or 0.
DWORD QuietBackupError();

// Called once the core set is staged, before the host's core files are read again; tests change a
// core file there, as a host that saves in the middle of a backup would.
extern void (*afterCoreSetStaged)();
