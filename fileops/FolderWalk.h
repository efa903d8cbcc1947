// A walk of one folder's entries, without a listing kept: for the small folders of a backup's
// history. Also whether a name is there.
#pragma once
#include "PathBuffer.h"

#include <windows.h>
#include <cstring>

const char kAnyEntry[] = "*";

inline bool Present(const char* path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

inline bool PresentIn(const char* folder, const char* name)
{
    char path[PathBufferSize];
    return ComposePath(path, folder, name) && Present(path);
}

inline bool IsFolder(const WIN32_FIND_DATAA& entry)
{
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Calls visit for each entry of folder (a prefix) but "." and "..", until it returns false. False
// when the walk ended on an error; a folder that is not there holds nothing.
template <typename Visit>
bool ForEachEntry(const char* folder, Visit visit)
{
    char pattern[PathBufferSize];
    if (!ComposePath(pattern, folder, kAnyEntry))
        return false;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(pattern, &entry);
    if (find == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    bool going = true;
    do {
        if (std::strcmp(entry.cFileName, ".") != 0 && std::strcmp(entry.cFileName, "..") != 0)
            going = visit(entry);
    } while (going && FindNextFileA(find, &entry));
    bool whole = going && GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(find);
    return whole;
}

// Each file of folder, until visit returns false.
template <typename Visit>
bool ForEachFile(const char* folder, Visit visit)
{
    return ForEachEntry(folder, [&](const WIN32_FIND_DATAA& entry) { return IsFolder(entry) || visit(entry); });
}

// Each folder in folder, by its prefix.
template <typename Visit>
void ForEachFolder(const char* folder, Visit visit)
{
    char prefix[PathBufferSize];
    ForEachEntry(folder, [&](const WIN32_FIND_DATAA& entry) {
        if (IsFolder(entry) && ComposePath(prefix, folder, entry.cFileName, "\\"))
            visit(prefix);
        return true;
    });
}
