// Times the watch of the host's core set as the timer calls it, tick after tick, outside the
// rounds.
#include "WatchTick.h"
#include "SaveSet.h"
#include "Statistics.h"

#include "backup/SaveWatch.h"

#include <windows.h>

#include <cstdio>
#include <vector>

// One tick of the watch of the host's core set, in microseconds: the median of batches of ticks,
// as the timer calls it, turned on and with nothing else running.
const int kTicksPerBatch = 200;
const int kTickBatches = 15;
const double kMicroseconds = 1e6;

double WatchTickMicroseconds(const char* root)
{
    if (!UseSet(root, kSets[kSetX]))
        return -1;
    SaveWatch watch = {};
    std::vector<double> perTick;
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    for (int batch = 0; batch < kTickBatches; ++batch) {
        QueryPerformanceCounter(&start);
        for (int i = 0; i < kTicksPerBatch; ++i)
            WatchTick(watch, GetTickCount(), true, false);
        QueryPerformanceCounter(&end);
        perTick.push_back(static_cast<double>(end.QuadPart - start.QuadPart) * kMicroseconds /
                          static_cast<double>(frequency.QuadPart) / kTicksPerBatch);
    }
    double median = Median(perTick);
    std::printf("one tick of the watch of the core set: %.2f us (median of %d batches of %d)\n", median,
                kTickBatches, kTicksPerBatch);
    std::fflush(stdout);
    return median;
}
