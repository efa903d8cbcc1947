// The catalogue of a backup folder's chain: each backup that it holds, known by its core set
// alone, composed along the chain from the records, without a walk of any subfolder.
#pragma once
#include "fileops/PathBuffer.h"
#include "host/HostFiles.h"

#include <windows.h>

// A backup that can be restored: a backup folder, or one of its whole generations, named as
// RestoreFromFolder takes it, and when its data was saved (the newest last-write of its core set).
struct ListedBackup {
    char folder[PathBufferSize];
    FILETIME saved;
};
// The backups of folder (a backup folder, without a trailing backslash) whose chain is whole, newest
// data first, and of backups whose data was saved at the same time only the one taken last. At most
// max; returns how many.
int ListBackups(const char* folder, ListedBackup listed[], int max);

// Whether one of the backups of folder (a backup folder, without a trailing backslash) holds the
// host's core set as stamped, by the copies' sizes and times (CopiesHoldCoreSet).
bool HistoryHoldsCoreSet(const char* folder, const CoreSetStamp& host);

// When the data of the backup that folder stands for (a backup folder, or one of its generations)
// was saved: the newest last-write time of its composed core set. False when it holds none, or the
// chain to it is not whole.
bool ComposedBackupSaved(const char* folder, FILETIME& saved);
