// The checksum of a copy: the CRC-32 of zlib and PNG, which catches every change of one byte and
// every burst of up to 32 bits (its tables made at run time, no new import). A backup reads each copy it stages once for it, before the copy is
// placed, which also proves that the copy was written; the copies it leaves as they are keep the
// checksums they had.
#pragma once
#include "NameBlocks.h"

#include <windows.h>
#include <cstddef>

// crc of the bytes before (0 to begin with) carried over data.
DWORD UpdateCrc32(DWORD crc, const void* data, size_t size);

// A file's checksum, with the size and last-write time of the bytes it was read from.
struct FileSum {
    DWORD crc;
    DWORD sizeHigh;
    DWORD sizeLow;
    FILETIME lastWrite;
};
// One read of the whole file; false when it cannot be read to its end.
bool ReadFileSum(const char* path, FileSum& sum);

// The checksums of the copies that the copying staged, each by the path it was to be placed at.
struct StagedSum {
    const char* path;  // in names
    FileSum sum;
};
struct StagedSums {
    NameBlocks names;
    StagedSum* sums;  // heap
    size_t count;
    size_t capacity;
};
// The copying on the thread whose tally holds sums notes there each copy that it stages; a copy
// that cannot be read or noted is only left without a checksum.
void NoteStagedCopy(const char* destDir, const char* name, const char* staged);
void ReleaseStagedSums(StagedSums& sums);
