// Whether an automatic backup is due: the host's four core files watched by their presence, size
// and last-write time, tick by tick, until a save has settled.
#pragma once
#include "BackupSet.h"

#include <windows.h>

struct CoreSetStamp {
    bool whole;  // all four core files are there
    DWORD sizeHigh[CoreFileCount];
    DWORD sizeLow[CoreFileCount];
    FILETIME lastWrite[CoreFileCount];
};

// What the watch remembers between ticks: no listing, only stamps and tick counts.
struct SaveWatch {
    CoreSetStamp lastSeen;
    DWORD lastChange;        // GetTickCount() when lastSeen last differed from the tick before
    CoreSetStamp backedUp;   // what the newest automatic backup holds, as far as known
    bool backedUpKnown;
};

enum SaveWatchDecision {
    kWatchIdle,       // nothing new, turned off, or an incomplete core set
    kWatchSettling,   // a new save, not yet quiet for long enough
    kWatchBackUpNow,  // a new save has settled: back it up
    kWatchNotNow,     // due, but another operation, a box or a chooser is open
};

// One tick: reads the four core files' attributes (no folder walk) and decides.
SaveWatchDecision WatchTick(SaveWatch& watch, DWORD now, bool on, bool operationBusy);
