/*
 * Turns repeated readings of the host's core files into a backup decision. WatchTick stores a
 * changed stamp in the watch and restarts the quiet period, then DecideBackup judges the stored
 * state without altering it. StartWatch must run before the first tick, since it sets the fields
 * that the decision relies on.
 */
#include "SaveWatch.h"

#include "host/HostSettings.h"

void StartWatch(SaveWatch& watch, const char* folderPrefix)
{
    ReadCoreSetStamp(folderPrefix, watch.backedUp);
    watch.retrying = false;
    // Makes the next tick store a reading and set lastChange, which is not set here.
    watch.seenOnce = false;
}

void NoteFailedBackup(SaveWatch& watch, DWORD now)
{
    watch.retrying = true;
    watch.retryAt = now + kRetryMilliseconds;
}

void NoteSaveHeld(SaveWatch& watch)
{
    watch.backedUp = watch.lastSeen;
    watch.retrying = false;
}

SaveWatchDecision DecideBackup(const SaveWatch& watch, DWORD now, bool on, bool operationBusy)
{
    const CoreSetStamp& seen = watch.lastSeen;
    if (!on || !watch.seenOnce || !seen.whole || CopiesHoldCoreSet(seen, watch.backedUp))
        return kWatchIdle;
    // Signed, so that a retry time past GetTickCount's wrap still lies ahead.
    if (watch.retrying && static_cast<LONG>(now - watch.retryAt) < 0)
        return kWatchIdle;
    // Unsigned, so that GetTickCount's wrap after 49 days does not matter.
    if (!watch.retrying && now - watch.lastChange < kSettleMilliseconds)
        return kWatchSettling;
    // A save first seen at tick 5000 settles through 14999 and is due at 15000.
    return operationBusy ? kWatchNotNow : kWatchBackUpNow;
}

SaveWatchDecision WatchTick(SaveWatch& watch, DWORD now, bool on, bool operationBusy)
{
    if (!on)
        return kWatchIdle;
    CoreSetStamp seen;
    ReadCoreSetStamp(homeDir, seen);
    if (!watch.seenOnce || !SameCoreSetStamp(seen, watch.lastSeen)) {
        watch.lastSeen = seen;
        watch.lastChange = now;
        watch.seenOnce = true;
        // A changed save drops the retry wait and has to settle from this tick instead.
        watch.retrying = false;
    }
    return DecideBackup(watch, now, on, operationBusy);
}
