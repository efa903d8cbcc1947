/*
 * Copies the host's save straight onto the final names in a backup folder, without staging, as a
 * yardstick to time the product's backup against. Pictures go first, then lineage files, then the
 * core set, and albums only once that set is complete. A step hands back its number of copied
 * files, or -1 on failure, for the running total.
 */
#include "Walk.h"
#include "Yardsticks.h"

#include "history/Layout.h"
#include "host/HostFiles.h"
#include "host/HostSettings.h"

namespace {

// CopyFileA carries the last-write time over but not the creation time, so both files are opened
// again after the copy to transfer it.
bool CopyWithCreationTime(const char* source, const char* destination)
{
    if (!CopyFileA(source, destination, FALSE))
        return false;
    HANDLE from = CreateFileA(source, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE to = CreateFileA(destination, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    FILETIME created;
    bool carried = from != INVALID_HANDLE_VALUE && to != INVALID_HANDLE_VALUE &&
                   GetFileTime(from, &created, nullptr, nullptr) && SetFileTime(to, &created, nullptr, nullptr);
    if (from != INVALID_HANDLE_VALUE)
        CloseHandle(from);
    if (to != INVALID_HANDLE_VALUE)
        CloseHandle(to);
    return carried;
}

int CopyFound(const char* fromDir, const char* pattern, const char* toDir, Accept accept)
{
    Path search;
    if (!ComposePath(search, fromDir, pattern))
        return -1;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(search, &entry);
    // Finding no match counts as a step of zero files, not as a failure.
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    int count = 0;
    do {
        if (!Accepted(entry, accept))
            continue;
        Path source, destination;
        if (!ComposePath(source, fromDir, entry.cFileName) || !ComposePath(destination, toDir, entry.cFileName) ||
            !CopyWithCreationTime(source, destination)) {
            count = -1;
            break;
        }
        ++count;
    } while (FindNextFileA(find, &entry));
    // FindNextFileA returns false both at the end of the listing and on an error. Only the last
    // error tells them apart, and it is read before FindClose can change it.
    if (count >= 0 && GetLastError() != ERROR_NO_MORE_FILES)
        count = -1;
    FindClose(find);
    return count;
}

int CopyDigitNamed(const char* fromDir, const char* pattern, const char* prefix, const char* subfolder)
{
    Path toDir;
    if (!ComposePath(toDir, prefix, subfolder))
        return -1;
    // An existing folder makes this call fail, so its result does not decide the step; the copies
    // into the folder do.
    CreateDirectoryA(toDir, nullptr);
    return CopyFound(fromDir, pattern, toDir, Accept::DigitNamed);
}

// The first failure ends the loop, so the result is the full CoreFileCount or -1, never a partial
// count.
int CopyCore(const char* prefix)
{
    for (const char* name : CoreFiles) {
        Path source, destination;
        if (!ComposePath(source, homeDir, name) || !ComposePath(destination, prefix, name) ||
            !CopyWithCreationTime(source, destination))
            return -1;
    }
    return CoreFileCount;
}

}  // namespace

int DirectBackup(const char* folder)
{
    Path prefix;
    if (!ComposePath(prefix, folder, "\\"))
        return -1;
    CreateDirectoryA(folder, nullptr);
    int total = 0;
    AddStepCount(total, CopyDigitNamed(portraitDir, kPicturePattern, prefix, kPictureSubfolder));
    AddStepCount(total, CopyDigitNamed(lineageDir, kLineagePattern, prefix, kLineageSubfolder));
    int core = CopyCore(prefix);
    AddStepCount(total, core);
    if (core == CoreFileCount)
        AddStepCount(total, CopyFound(homeDir, kAlbumPattern, prefix, Accept::FilesOnly));
    return total;
}
