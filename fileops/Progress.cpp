#include "Progress.h"

bool StopAsked()
{
    return BoundTally().stop != 0;
}

void CountFilesToGo(LONG files)
{
    InterlockedExchangeAdd(&BoundTally().total, files);
}

void CountFileDone()
{
    Tally& tally = BoundTally();
    if (InterlockedIncrement(&tally.done) > tally.total)
        InterlockedIncrement(&tally.total);
}
