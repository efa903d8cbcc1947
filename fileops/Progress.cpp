/*
 * Resets, adds to and reads three process-wide numbers. CountFilesToGo adds to the total, so
 * without BeginProgress a run would carry on from the previous one's counts and stop request.
 */
#include "Progress.h"

static volatile LONG stop = 0;
static volatile LONG done = 0;
static volatile LONG total = 0;

void BeginProgress()
{
    InterlockedExchange(&stop, 0);
    InterlockedExchange(&done, 0);
    InterlockedExchange(&total, 0);
}

void AskToStop()
{
    InterlockedExchange(&stop, 1);
}

bool StopAsked()
{
    return stop != 0;
}

void CountFilesToGo(LONG files)
{
    InterlockedExchangeAdd(&total, files);
}

void CountFileDone()
{
    InterlockedIncrement(&done);
}

LONG FilesDone()
{
    return done;
}

LONG FilesToGo()
{
    return total;
}
