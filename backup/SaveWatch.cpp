#include "SaveWatch.h"

SaveWatchDecision WatchTick(SaveWatch&, DWORD, bool, bool)
{
    return kWatchIdle;
}
