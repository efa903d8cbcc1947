#include "SaveWatch.h"

#include "host/HostSettings.h"

// FAT keeps last-write times to 2 s: a copy there may read up to that much off its source. A new
// save is always later than that, since a backup waits for its save to settle.
static const ULONGLONG kSameTimeTolerance = 2 * 10000000ULL;

static ULONGLONG Ticks(const FILETIME& time)
{
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

static bool NearlySameTime(const FILETIME& a, const FILETIME& b)
{
    ULONGLONG x = Ticks(a), y = Ticks(b);
    return (x > y ? x - y : y - x) <= kSameTimeTolerance;
}

// The host's core set against copies of it, which may keep times more coarsely.
static bool HeldBy(const CoreSetStamp& host, const CoreSetStamp& copies)
{
    if (!host.whole || !copies.whole)
        return false;
    for (int i = 0; i < CoreFileCount; ++i) {
        if (host.sizeHigh[i] != copies.sizeHigh[i] || host.sizeLow[i] != copies.sizeLow[i] ||
            !NearlySameTime(host.lastWrite[i], copies.lastWrite[i]))
            return false;
    }
    return true;
}

void StartWatch(SaveWatch& watch, const char* folderPrefix)
{
    ReadCoreSetStamp(folderPrefix, watch.backedUp);
    watch.retrying = false;
    watch.seenOnce = false;
}

void NoteFailedBackup(SaveWatch& watch, DWORD now)
{
    watch.retrying = true;
    watch.retryAt = now + kRetryMilliseconds;
}

SaveWatchDecision DecideBackup(const SaveWatch& watch, DWORD now, bool on, bool operationBusy)
{
    const CoreSetStamp& seen = watch.lastSeen;
    if (!on || !watch.seenOnce || !seen.whole || HeldBy(seen, watch.backedUp))
        return kWatchIdle;
    // Signed, so that a retry due just past GetTickCount's wrap is due.
    if (watch.retrying && static_cast<LONG>(now - watch.retryAt) < 0)
        return kWatchIdle;
    // Unsigned, so that GetTickCount's wrap after 49 days does not matter.
    if (!watch.retrying && now - watch.lastChange < kSettleMilliseconds)
        return kWatchSettling;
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
        watch.retrying = false;
    }
    return DecideBackup(watch, now, on, operationBusy);
}
