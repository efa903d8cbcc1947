// "Check Backups": every copy of the backup folders read against its checksum, changing no copy; a
// copy without a checksum gets one recorded. After it, and only when the user asks, the damaged
// copies of the folders' newest backups whose files on the host have not changed are copied again.
#pragma once
#include "fileops/Tally.h"
#include "history/Checksums.h"

#include <windows.h>

// One check's state, handed to the worker and back, as a backup's.
struct CheckJob {
    const char* const* folders;  // folder names, as BackupToFolder takes them
    int folderCount;
    HANDLE lock;
    Tally tally;
    bool copyAgain;  // the job copies the damaged copies again instead of checking
    CheckCount count;
    int toCopyAgain;  // after a check: damaged copies that can be copied again (CopyDamagedAgain)
    int copiedAgain;
    bool stopped;  // asked to stop before the last copy was read
};

// On the window's thread: the lock (its box when held: false), then the start sound.
bool BeginCheck(CheckJob& job, const char* const folders[], int folderCount, bool copyAgain = false);
// On any thread: each of the job's folders in turn, until a stop is asked (the job's tally).
void RunCheck(CheckJob& job);
// On the window's thread: the lock released, the end sound; the caller tells what was found.
void EndCheck(CheckJob& job);
