// Whether an automatic backup is due: the host's four core files watched by their presence, size
// and last-write time, tick by tick, until a save has settled.
#pragma once
#include "host/HostFiles.h"

#include <windows.h>

const DWORD kSettleMilliseconds = 10000;  // a save unchanged this long is whole
const DWORD kRetryMilliseconds = 60000;  // a save whose backup failed or paused is tried again this often

// What the watch remembers between ticks: no listing, only stamps and a tick count.
struct SaveWatch {
    bool seenOnce;          // lastSeen holds a reading
    CoreSetStamp lastSeen;  // the host's core set at the last tick
    DWORD lastChange;       // GetTickCount() of the tick that first saw lastSeen
    CoreSetStamp backedUp;  // the automatic folder's core copies, or a save an earlier backup holds
    bool retrying;          // the last backup of the save in lastSeen failed or paused
    DWORD retryAt;          // GetTickCount() at which it is tried again
};

enum SaveWatchDecision {
    kWatchIdle,       // nothing new, turned off, or an incomplete core set
    kWatchSettling,   // a new save, not yet quiet for long enough
    kWatchBackUpNow,  // a new save has settled: back it up
    kWatchNotNow,     // due, but other work runs, or the user is asked about restoring an automatic backup
};

// At the start and after each backup: what the backup folder (a prefix) holds now, no failure, and
// a quiet period anew.
void StartWatch(SaveWatch& watch, const char* folderPrefix);
// The save just backed up failed, or paused: tried again kRetryMilliseconds after now while it still differs.
void NoteFailedBackup(SaveWatch& watch, DWORD now);
// The save in lastSeen is one that an earlier automatic backup holds: nothing is due until the next.
void NoteSaveHeld(SaveWatch& watch);
// One tick: reads the four core files' attributes (no folder walk) and decides. Turned off, it reads
// nothing.
SaveWatchDecision WatchTick(SaveWatch& watch, DWORD now, bool on, bool operationBusy);
// The decision alone, from what the watch holds after this tick's reading.
SaveWatchDecision DecideBackup(const SaveWatch& watch, DWORD now, bool on, bool operationBusy);
