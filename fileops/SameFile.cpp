#include "SameFile.h"

// The steps that volumes round times to, coarsest first, in 100 ns ticks: FAT's last write, whole
// seconds, FAT's creation time (exFAT's last write too).
static const ULONGLONG kRoundingSteps[] = {2 * 10000000ULL, 10000000ULL, 100000ULL};

static ULONGLONG Ticks(const FILETIME& time)
{
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The coarsest step that time falls on; 1 for a time that no volume rounded.
static ULONGLONG StepOf(ULONGLONG time)
{
    for (ULONGLONG step : kRoundingSteps) {
        if (time % step == 0)
            return step;
    }
    return 1;
}

// Equal, or too far apart for any step, is told without a division: the common case costs nothing.
bool SameFileTime(const FILETIME& copy, const FILETIME& source)
{
    ULONGLONG copied = Ticks(copy);
    ULONGLONG original = Ticks(source);
    ULONGLONG apart = copied > original ? copied - original : original - copied;
    if (apart == 0 || apart >= kRoundingSteps[0])
        return apart == 0;
    return apart < StepOf(copied);
}

bool SameFile(const SizeAndTimes& copy, const SizeAndTimes& source)
{
    return copy.sizeHigh == source.sizeHigh && copy.sizeLow == source.sizeLow &&
           SameFileTime(copy.lastWrite, source.lastWrite) && SameFileTime(copy.created, source.created);
}

SizeAndTimes SizeAndTimesOf(const WIN32_FIND_DATAA& entry)
{
    return {entry.nFileSizeHigh, entry.nFileSizeLow, entry.ftLastWriteTime, entry.ftCreationTime};
}

SizeAndTimes SizeAndTimesOf(const WIN32_FILE_ATTRIBUTE_DATA& data)
{
    return {data.nFileSizeHigh, data.nFileSizeLow, data.ftLastWriteTime, data.ftCreationTime};
}
