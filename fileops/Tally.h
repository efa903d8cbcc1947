// What one operation has met: the files that failed, so that it can tell the user once at its end
// instead of at every file; how far its copying has come; and whether it is asked to stop. Each
// operation owns one, in the job that the window's thread hands to the worker; the copy routines
// below reach it through the thread that copies, which binds it for as long as the copying runs.
//
//   field          written by                                  read by
//   failures       the copying                                 its owner, once the copying has ended
//   stop           the window's thread (Stop, Exit, the end    the copying, between two files
//                  of the session)
//   done, total    the copying, as it goes through its files   the window's thread, for the tooltip
//   sums           its owner, before the copying and after     the copying (Checksum.h)
//   undoWhenFull   its owner, before the copying               the copying, at a failure
//   diskFilled     the copying, at a failure                   its owner, once the copying has ended
//
// stop, done and total are written by Interlocked calls, and an aligned LONG is read whole.
#pragma once
#include "PathBuffer.h"

struct StagedSums;  // Checksum.h

#include <windows.h>

struct Tally {
    char firstFailure[PathBufferSize];  // the name of the first file that failed, "" while none did
    DWORD firstFailureError;            // the system's code for it, or 0
    int failureCount;
    volatile LONG stop;
    volatile LONG done;   // files dealt with, copied or left as they were
    volatile LONG total;  // what the copying knows it will go through so far
    StagedSums* sums;     // where the copying notes the checksums of what it stages, or null
    bool undoWhenFull;    // a disk that fills asks the copying to stop, as Stop does: it is undone
    bool diskFilled;      // a failure found the disk full
};

// Only by the tally's owner, once it holds what keeps other operations out (the lock).
void ResetTally(Tally& tally);
void AskToStop(Tally& tally);
// The tally that copying on this thread counts into, until another is bound; null binds the
// thread's loose tally, which callers that run the copy routines directly (tests, the bench) read.
void BindTally(Tally* tally);
Tally& BoundTally();
