#include "FileCopy.h"

#include "PathBuffer.h"

#include <cstring>

BOOL CopyFileWithCreationTime(const char* source, const char* destination, BOOL failIfExists)
{
    if (!CopyFileA(source, destination, failIfExists))
        return FALSE;

    // The system copy gives the new file the time of copying; carry over the original's.
    HANDLE from = CreateFileA(source, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE to = CreateFileA(destination, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    BOOL carried = FALSE;
    FILETIME created;
    if (from != INVALID_HANDLE_VALUE && to != INVALID_HANDLE_VALUE &&
        GetFileTime(from, &created, nullptr, nullptr))
        carried = SetFileTime(to, &created, nullptr, nullptr);
    if (from != INVALID_HANDLE_VALUE)
        CloseHandle(from);
    if (to != INVALID_HANDLE_VALUE)
        CloseHandle(to);
    return carried;
}

static int SkipFolders(WIN32_FIND_DATAA entry)
{
    return !(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

static int CopyAcceptedEntries(const char* pattern, const char* destDir, BOOL failIfExists, FindFilter accept)
{
    char* buffers[WorkBufferCount];
    if (!TakePathBuffers(buffers))
        return -1;
    char* folder = buffers[0];
    char* source = buffers[1];
    char* destination = buffers[2];

    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(pattern, &entry);
    if (find == INVALID_HANDLE_VALUE) {
        // Nothing matched, or the folder is not there: not an error.
        ReleasePathBuffers(buffers);
        return 0;
    }

    int result = -1;
    if (SplitPath(pattern, folder, nullptr)) {
        int count = 0;
        bool copyFailed = false;
        do {
            if (!accept(entry))
                continue;
            if (!ComposePath(destination, destDir, entry.cFileName) ||
                !ComposePath(source, folder, entry.cFileName) ||
                !CopyFileWithCreationTime(source, destination, failIfExists)) {
                copyFailed = true;
                break;
            }
            ++count;
        } while (FindNextFileA(find, &entry));
        // Read before FindClose can change it; a failed copy never counts as the end of the entries.
        if (!copyFailed && GetLastError() == ERROR_NO_MORE_FILES)
            result = count;
    }
    FindClose(find);
    ReleasePathBuffers(buffers);
    return result;
}

int CopyMatchingFiles(const char* pattern, const char* destDir, BOOL failIfExists)
{
    return CopyAcceptedEntries(pattern, destDir, failIfExists, SkipFolders);
}

int CopyMatchingFilesFiltered(const char* pattern, const char* destDir, BOOL failIfExists, FindFilter filter)
{
    if (!filter)
        return -2;
    return CopyAcceptedEntries(pattern, destDir, failIfExists, filter);
}

bool SplitPath(const char* path, char* folderOut, char* nameOut)
{
    if (!path || !path[0])
        return false;
    size_t length = std::strlen(path);
    if (length >= PathBufferSize)
        return false;
    const char* lastSlash = std::strrchr(path, '\\');
    size_t split = lastSlash ? static_cast<size_t>(lastSlash - path) + 1 : 0;
    if (nameOut)
        std::memcpy(nameOut, path + split, length - split + 1);
    if (folderOut) {
        std::memcpy(folderOut, path, split);
        folderOut[split] = '\0';
    }
    return true;
}
