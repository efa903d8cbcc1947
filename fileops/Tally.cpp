#include "Tally.h"

#include <cstring>

// Used by threads that bound none: in the program only the window's thread, for what it reads
// itself (the watch, the menu); the worker always binds its job's.
static Tally looseTally;

// The slot is taken by the first call, on the window's thread, before any worker exists; the
// exchange keeps a second slot from being taken all the same if two threads ever race for it.
static DWORD TallySlot()
{
    static volatile LONG slot = static_cast<LONG>(TLS_OUT_OF_INDEXES);
    if (slot == static_cast<LONG>(TLS_OUT_OF_INDEXES)) {
        LONG taken = static_cast<LONG>(TlsAlloc());
        if (InterlockedCompareExchange(&slot, taken, static_cast<LONG>(TLS_OUT_OF_INDEXES)) !=
            static_cast<LONG>(TLS_OUT_OF_INDEXES))
            TlsFree(static_cast<DWORD>(taken));
    }
    return static_cast<DWORD>(slot);
}

void ResetTally(Tally& tally)
{
    tally.firstFailure[0] = '\0';
    tally.firstFailureError = 0;
    tally.failureCount = 0;
    InterlockedExchange(&tally.stop, 0);
    InterlockedExchange(&tally.done, 0);
    InterlockedExchange(&tally.total, 0);
    tally.sums = nullptr;
    tally.undoWhenFull = tally.diskFilled = false;
}

void AskToStop(Tally& tally)
{
    InterlockedExchange(&tally.stop, 1);
}

void BindTally(Tally* tally)
{
    DWORD slot = TallySlot();
    if (slot != TLS_OUT_OF_INDEXES)
        TlsSetValue(slot, tally);
}

// TlsGetValue clears the thread's last error, which a failure about to be noted still needs.
Tally& BoundTally()
{
    DWORD error = GetLastError();
    DWORD slot = TallySlot();
    Tally* bound = slot != TLS_OUT_OF_INDEXES ? static_cast<Tally*>(TlsGetValue(slot)) : nullptr;
    SetLastError(error);
    return bound ? *bound : looseTally;
}
