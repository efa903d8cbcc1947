/*
 * Reads the sizes and times of the host's core files into a stamp and compares stamps in two ways:
 * SameCoreSetStamp for two readings of one folder, CopiesHoldCoreSet for the host against copies.
 * The index ties it together: entry i of each array in a stamp belongs to CoreFiles[i], so both
 * sides compare the same file.
 */
#include "HostFiles.h"

#include "fileops/PathBuffer.h"
#include "fileops/SameFile.h"

const char* const CoreFiles[CoreFileCount] = {"biome.qvs", "cradle.qvs", "The Roster", "The Barrow"};

const char kPicturePattern[] = "????.qpt";
const char kLineagePattern[] = "????.qln";
const char kAlbumPattern[] = "*.Keepsakes";

int CoreFileIndex(const char* name)
{
    for (int i = 0; i < CoreFileCount; ++i) {
        if (lstrcmpiA(name, CoreFiles[i]) == 0)
            return i;
    }
    return -1;
}

int StartsWithDigit(WIN32_FIND_DATAA entry)
{
    unsigned char first = static_cast<unsigned char>(entry.cFileName[0]);
    return first >= '0' && first <= '9';
}

void ReadCoreSetStamp(const char* folder, CoreSetStamp& stamp)
{
    // Cleared first, because the loop ends at the first core file that fails: with the second one
    // missing, entry 0 is filled, 1 to 3 stay zero and whole is false.
    stamp = CoreSetStamp();
    stamp.whole = folder != nullptr;
    char path[PathBufferSize];
    for (int i = 0; stamp.whole && i < CoreFileCount; ++i) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        stamp.whole = ComposePath(path, folder, CoreFiles[i]) &&
                      GetFileAttributesExA(path, GetFileExInfoStandard, &data) &&
                      !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        if (stamp.whole) {
            stamp.sizeHigh[i] = data.nFileSizeHigh;
            stamp.sizeLow[i] = data.nFileSizeLow;
            stamp.lastWrite[i] = data.ftLastWriteTime;
            stamp.created[i] = data.ftCreationTime;
        }
    }
}

bool SameCoreSetStamp(const CoreSetStamp& a, const CoreSetStamp& b)
{
    // Two stamps that are both not whole count as the same, their arrays unread. Creation times
    // are left out here.
    if (a.whole != b.whole)
        return false;
    for (int i = 0; a.whole && i < CoreFileCount; ++i) {
        if (a.sizeHigh[i] != b.sizeHigh[i] || a.sizeLow[i] != b.sizeLow[i] ||
            CompareFileTime(&a.lastWrite[i], &b.lastWrite[i]) != 0)
            return false;
    }
    return true;
}

static SizeAndTimes CoreFileOf(const CoreSetStamp& stamp, int i)
{
    return {stamp.sizeHigh[i], stamp.sizeLow[i], stamp.lastWrite[i], stamp.created[i]};
}

bool CopiesHoldCoreSet(const CoreSetStamp& host, const CoreSetStamp& copies)
{
    // Unlike above, two incomplete sets never match.
    if (!host.whole || !copies.whole)
        return false;
    for (int i = 0; i < CoreFileCount; ++i) {
        if (!SameFile(CoreFileOf(copies, i), CoreFileOf(host, i)))
            return false;
    }
    return true;
}
