#include "SaveWatch.h"

#include "fileops/PathBuffer.h"
#include "host/HostSettings.h"

// FAT keeps last-write times to 2 s: a copy there may read up to that much off its source. A new
// save is always later than that, since a backup waits for its save to settle.
static const ULONGLONG kSameTimeTolerance = 2 * 10000000ULL;

static void ReadStamp(const char* prefix, CoreSetStamp& stamp)
{
    stamp = CoreSetStamp();
    stamp.whole = prefix != nullptr;
    char path[PathBufferSize];
    for (int i = 0; stamp.whole && i < CoreFileCount; ++i) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        stamp.whole = ComposePath(path, prefix, CoreFiles[i]) &&
                      GetFileAttributesExA(path, GetFileExInfoStandard, &data) &&
                      !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        if (stamp.whole) {
            stamp.sizeHigh[i] = data.nFileSizeHigh;
            stamp.sizeLow[i] = data.nFileSizeLow;
            stamp.lastWrite[i] = data.ftLastWriteTime;
        }
    }
}

static ULONGLONG Ticks(const FILETIME& time)
{
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

static bool NearlySameTime(const FILETIME& a, const FILETIME& b)
{
    ULONGLONG x = Ticks(a), y = Ticks(b);
    return (x > y ? x - y : y - x) <= kSameTimeTolerance;
}

// Exactly the same reading: a save in between changes a size or a time.
static bool SameStamp(const CoreSetStamp& a, const CoreSetStamp& b)
{
    if (a.whole != b.whole)
        return false;
    for (int i = 0; a.whole && i < CoreFileCount; ++i) {
        if (a.sizeHigh[i] != b.sizeHigh[i] || a.sizeLow[i] != b.sizeLow[i] ||
            CompareFileTime(&a.lastWrite[i], &b.lastWrite[i]) != 0)
            return false;
    }
    return true;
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
    ReadStamp(folderPrefix, watch.backedUp);
    watch.failed = CoreSetStamp();
    watch.seenOnce = false;
}

void NoteFailedBackup(SaveWatch& watch)
{
    watch.failed = watch.lastSeen;
}

SaveWatchDecision DecideBackup(const SaveWatch& watch, DWORD now, bool on, bool operationBusy)
{
    const CoreSetStamp& seen = watch.lastSeen;
    if (!on || !watch.seenOnce || !seen.whole || HeldBy(seen, watch.backedUp) || SameStamp(seen, watch.failed))
        return kWatchIdle;
    // Unsigned, so that GetTickCount's wrap after 49 days does not matter.
    if (now - watch.lastChange < kSettleMilliseconds)
        return kWatchSettling;
    return operationBusy ? kWatchNotNow : kWatchBackUpNow;
}

SaveWatchDecision WatchTick(SaveWatch& watch, DWORD now, bool on, bool operationBusy)
{
    if (!on)
        return kWatchIdle;
    CoreSetStamp seen;
    ReadStamp(homeDir, seen);
    if (!watch.seenOnce || !SameStamp(seen, watch.lastSeen)) {
        watch.lastSeen = seen;
        watch.lastChange = now;
        watch.seenOnce = true;
    }
    return DecideBackup(watch, now, on, operationBusy);
}
