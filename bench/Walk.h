// What the yardsticks share apart from their platform calls: which entries a walk takes and how
// the counts of the steps add up.
#pragma once
#include "fileops/PathBuffer.h"

#include <windows.h>

typedef char Path[PathBufferSize];

// Pictures and lineage files are taken by a digit as the first character; albums are any file.
enum class Accept { DigitNamed, FilesOnly };

inline bool Accepted(const WIN32_FIND_DATAA& entry, Accept accept)
{
    if (accept == Accept::DigitNamed)
        return entry.cFileName[0] >= '0' && entry.cFileName[0] <= '9';
    return !(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Adds a step's count to the total; any failure makes the whole -1.
inline void AddStepCount(int& total, int count)
{
    total = (total < 0 || count < 0) ? -1 : total + count;
}
