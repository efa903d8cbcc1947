#include "HostFiles.h"

#include "fileops/PathBuffer.h"

const char* const CoreFiles[CoreFileCount] = {"biome.qvs", "cradle.qvs", "The Roster", "The Barrow"};

const char kPicturePattern[] = "????.qpt";
const char kLineagePattern[] = "????.qln";
const char kAlbumPattern[] = "*.Keepsakes";

int StartsWithDigit(WIN32_FIND_DATAA entry)
{
    unsigned char first = static_cast<unsigned char>(entry.cFileName[0]);
    return first >= '0' && first <= '9';
}

void ReadCoreSetStamp(const char* folder, CoreSetStamp& stamp)
{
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
        }
    }
}

bool SameCoreSetStamp(const CoreSetStamp& a, const CoreSetStamp& b)
{
    if (a.whole != b.whole)
        return false;
    for (int i = 0; a.whole && i < CoreFileCount; ++i) {
        if (a.sizeHigh[i] != b.sizeHigh[i] || a.sizeLow[i] != b.sizeLow[i] ||
            CompareFileTime(&a.lastWrite[i], &b.lastWrite[i]) != 0)
            return false;
    }
    return true;
}
