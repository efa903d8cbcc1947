#include "Checksum.h"

#include "PathBuffer.h"
#include "Tally.h"

#include <cstdlib>
#include <cstring>

static const DWORD kCrcPolynomial = 0xEDB88320u;  // reflected, as zlib and PNG use it
static const DWORD kReadBytes = 64 * 1024;

// The byte table of the CRC (1 KiB) and three more that take it over 4 bytes at once ("slicing by
// 4"), 4 KiB in all, made on the first use; two threads that make them at once write the same
// values. A byte at a time, the check of every copy took 1.4 times as long as reading the copies.
static DWORD crcTables[4][256];

static const DWORD (*CrcTables())[256]
{
    static volatile LONG made = 0;
    if (!made) {
        for (DWORD n = 0; n < 256; ++n) {
            DWORD c = n;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1) ? kCrcPolynomial ^ (c >> 1) : c >> 1;
            crcTables[0][n] = c;
        }
        for (DWORD n = 0; n < 256; ++n) {
            for (int t = 1; t < 4; ++t)
                crcTables[t][n] = crcTables[0][crcTables[t - 1][n] & 0xff] ^ (crcTables[t - 1][n] >> 8);
        }
        InterlockedExchange(&made, 1);
    }
    return crcTables;
}

// Little endian, as every Windows is: the first byte of a word is its lowest.
DWORD UpdateCrc32(DWORD crc, const void* data, size_t size)
{
    const DWORD(*table)[256] = CrcTables();
    const unsigned char* at = static_cast<const unsigned char*>(data);
    crc = ~crc;
    for (; size >= 4; size -= 4, at += 4) {
        crc ^= static_cast<DWORD>(at[0]) | static_cast<DWORD>(at[1]) << 8 | static_cast<DWORD>(at[2]) << 16 |
               static_cast<DWORD>(at[3]) << 24;
        crc = table[3][crc & 0xff] ^ table[2][(crc >> 8) & 0xff] ^ table[1][(crc >> 16) & 0xff] ^ table[0][crc >> 24];
    }
    for (; size > 0; --size, ++at)
        crc = table[0][(crc ^ *at) & 0xff] ^ (crc >> 8);
    return ~crc;
}

bool ReadFileSum(const char* path, FileSum& sum)
{
    std::memset(&sum, 0, sizeof sum);
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    unsigned char* buffer = static_cast<unsigned char*>(std::malloc(kReadBytes));
    DWORD got = 0;
    bool read = buffer != nullptr;
    while (read && (read = ReadFile(file, buffer, kReadBytes, &got, nullptr) != FALSE) && got > 0)
        sum.crc = UpdateCrc32(sum.crc, buffer, got);
    sum.sizeLow = GetFileSize(file, &sum.sizeHigh);
    read = read && GetFileTime(file, nullptr, nullptr, &sum.lastWrite);
    std::free(buffer);
    CloseHandle(file);
    return read;
}

static bool Grow(StagedSums& sums)
{
    if (sums.count < sums.capacity)
        return true;
    size_t wanted = sums.capacity ? 2 * sums.capacity : 64;
    void* grown = std::realloc(sums.sums, wanted * sizeof(StagedSum));
    if (!grown)
        return false;
    sums.sums = static_cast<StagedSum*>(grown);
    sums.capacity = wanted;
    return true;
}

void NoteStagedCopy(const char* destDir, const char* name, const char* staged)
{
    StagedSums* sums = BoundTally().sums;
    char path[PathBufferSize];
    FileSum sum;
    if (!sums || !ComposePath(path, destDir, name) || !ReadFileSum(staged, sum) || !Grow(*sums))
        return;
    const char* kept = KeepName(sums->names, path);
    if (!kept)
        return;
    sums->sums[sums->count].path = kept;
    sums->sums[sums->count].sum = sum;
    ++sums->count;
}

void ReleaseStagedSums(StagedSums& sums)
{
    ReleaseNameBlocks(sums.names);
    std::free(sums.sums);
    std::memset(&sums, 0, sizeof sums);
}
