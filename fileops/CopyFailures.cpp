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
    if (tally.failureCount++ == 0) {
        tally.firstFailureError = GetLastError();
        ComposePath(tally.firstFailure, name, "");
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
