// The walk of a folder's entries, or of what a pattern finds there, with how it ended; without a
// listing kept: for the small folders of a backup's history. Also whether a name is there.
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

// The entry that path names, a file or a folder, as the walk of its folder would find it.
inline bool FindEntry(const char* path, WIN32_FIND_DATAA& entry)
{
    HANDLE find = FindFirstFileA(path, &entry);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    return true;
}

// How a walk of what a pattern finds ended.
enum WalkEnd {
    kWalkedToEnd,   // every entry visited: the find ended on ERROR_NO_MORE_FILES
    kFoundNothing,  // the folder is not there, or nothing matches
    kNotOpened,     // the first find failed otherwise: nothing visited
    kWalkCut,       // visit stopped it, or the find ended on an error
};

// Calls visit for each entry that pattern finds, "." and ".." too, until it returns false.
template <typename Visit>
WalkEnd ForEachMatch(const char* pattern, Visit visit)
{
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(pattern, &entry);
    if (find == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? kFoundNothing : kNotOpened;
    }
    bool going;
    do
        going = visit(entry);
    while (going && FindNextFileA(find, &entry));
    // Read before FindClose can change it.
    WalkEnd end = going && GetLastError() == ERROR_NO_MORE_FILES ? kWalkedToEnd : kWalkCut;
    FindClose(find);
    return end;
}

// Whether the walk saw all there is: a folder that is not there holds nothing.
inline bool WalkedWhole(WalkEnd end)
{
    return end == kWalkedToEnd || end == kFoundNothing;
}

inline bool IsDotEntry(const WIN32_FIND_DATAA& entry)
{
    return std::strcmp(entry.cFileName, ".") == 0 || std::strcmp(entry.cFileName, "..") == 0;
}

// Calls visit for each entry of folder (a prefix) but "." and "..", until it returns false. False
// when the walk ended on an error; a folder that is not there holds nothing.
template <typename Visit>
bool ForEachEntry(const char* folder, Visit visit)
{
    char pattern[PathBufferSize];
    return ComposePath(pattern, folder, kAnyEntry) &&
           WalkedWhole(ForEachMatch(pattern, [&](const WIN32_FIND_DATAA& entry) {
               return IsDotEntry(entry) || visit(entry);
           }));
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
