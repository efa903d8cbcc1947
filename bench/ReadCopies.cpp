/*
 * Reads a backup's copies from end to end, both the current ones and those kept in generations,
 * and counts them. ReadEveryCopy allocates one block and lends it through ReadAreas and
 * ReadFilesIn to ReadAll, which overwrites it with each read, so files must be read one after
 * another. The backup folder's own areas come first, then the generations.
 */
#include "Walk.h"
#include "Yardsticks.h"

#include "history/Layout.h"

#include <cstdlib>

namespace {

const DWORD kReadBytes = 64 * 1024;

// Every byte of the file read into block, and nothing done with it.
bool ReadAll(const char* path, unsigned char* block)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD got = 0;
    bool read;
    // A successful read of 0 bytes marks the end of the file, so read is true there and false
    // after an error. A file of 150,000 bytes takes reads of 65,536, 65,536 and 18,928 bytes, then
    // the empty one.
    while ((read = ReadFile(file, block, kReadBytes, &got, nullptr) != FALSE) && got > 0) {
    }
    CloseHandle(file);
    return read;
}

// The files of dir that are copies (not the history's own), each read whole.
int ReadFilesIn(const char* dir, unsigned char* block)
{
    Path pattern, path;
    if (!ComposePath(pattern, dir, "*"))
        return -1;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(pattern, &entry);
    // An area that cannot be listed adds 0, so a generation may lack one.
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    int count = 0;
    do {
        if (!Accepted(entry, Accept::FilesOnly) || IsHistoryFile(entry.cFileName) ||
            lstrcmpiA(entry.cFileName, kChecksumsName) == 0 || lstrcmpiA(entry.cFileName, kBackupTimeName) == 0)
            continue;
        AddStepCount(count, ComposePath(path, dir, entry.cFileName) && ReadAll(path, block) ? 1 : -1);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return count;
}

// The three areas of a backup, or of a generation.
int ReadAreas(const char* prefix, unsigned char* block)
{
    int total = 0;
    Path dir;
    for (const char* area : LayoutAreaFolders)
        AddStepCount(total, ComposePath(dir, prefix, area) ? ReadFilesIn(dir, block) : -1);
    return total;
}

}  // namespace

int ReadEveryCopy(const char* folder)
{
    unsigned char* block = static_cast<unsigned char*>(std::malloc(kReadBytes));
    Path prefix, earlier, pattern, generation;
    if (!block || !ComposePath(prefix, folder, "\\") || !ComposePath(earlier, prefix, kEarlierBackupsFolder) ||
        !ComposePath(pattern, earlier, "*")) {
        // The allocation itself may have failed; free accepts null.
        std::free(block);
        return -1;
    }
    int total = ReadAreas(prefix, block);
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(pattern, &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            // The dot test keeps the walk out of the folder itself and its parent.
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && entry.cFileName[0] != '.' &&
                ComposePath(generation, earlier, entry.cFileName, "\\"))
                AddStepCount(total, ReadAreas(generation, block));
        } while (FindNextFileA(find, &entry));
        FindClose(find);
    }
    std::free(block);
    return total;
}
