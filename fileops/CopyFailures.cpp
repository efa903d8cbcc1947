/*
 * Counts failed copies in the tally bound to the calling thread, keeping the name and error code
 * of the first.
 */
#include "CopyFailures.h"

void ClearCopyFailures()
{
    Tally& tally = BoundTally();
    tally.firstFailure[0] = '\0';
    tally.failureCount = 0;
    tally.firstFailureError = 0;
}

void NoteCopyFailure(const char* name)
{
    Tally& tally = BoundTally();
    DWORD error = GetLastError();
    // True only while the count was still 0, so later failures raise it without replacing the
    // first's details.
    if (tally.failureCount++ == 0) {
        tally.firstFailureError = error;
        ComposePath(tally.firstFailure, name, "");
    }
    // Checked at each failure, so a disk that fills after an unrelated first failure is still
    // marked.
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) {
        tally.diskFilled = true;
        if (tally.undoWhenFull)
            AskToStop(tally);
    }
}

int CopyFailureCount()
{
    return BoundTally().failureCount;
}

const char* FirstCopyFailure()
{
    return BoundTally().firstFailure;
}

unsigned long FirstCopyFailureError()
{
    return BoundTally().firstFailureError;
}
