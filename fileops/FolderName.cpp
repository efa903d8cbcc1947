#include "FolderName.h"

#include "PathBuffer.h"

#include <windows.h>
#include <cstring>

static bool EndWithBackslash(const char* path, char* out)
{
    size_t length = std::strlen(path);
    bool ends = length > 0 && path[length - 1] == '\\';
    return ComposePath(out, path, ends ? "" : "\\");
}

// Where the part of path before its last folder ends (just after a backslash), or 0 at the top.
static size_t ParentEnd(const char* path, size_t end)
{
    for (size_t at = end - 1; at > 0; --at) {
        if (path[at - 1] == '\\')
            return at;
    }
    return 0;
}

// The short name exists only for what is on the disk: the longest existing part is shortened and
// the rest, which has no short name yet, follows as it is. Short names never outgrow long ones.
static bool ShortenExistingPart(const char* full, char* name)
{
    char part[PathBufferSize];
    char shortPart[PathBufferSize];
    for (size_t end = std::strlen(full); end > 0; end = ParentEnd(full, end)) {
        if (!ComposePath(part, full, ""))
            return false;
        part[end] = '\0';
        DWORD length = GetShortPathNameA(part, shortPart, PathBufferSize);
        if (length > 0 && length < PathBufferSize)
            return EndWithBackslash(shortPart, part) && ComposePath(name, part, full + end);
    }
    return ComposePath(name, full, "");
}

// folder's full path, each part that exists by its short name, in capitals and ending in a
// backslash, into name (PathBufferSize bytes); false when it does not fit.
static bool NameFolder(const char* folder, char* name)
{
    char full[PathBufferSize];
    char folderPath[PathBufferSize];
    name[0] = '\0';
    DWORD length = GetFullPathNameA(folder, PathBufferSize, full, nullptr);
    if (length == 0 || length >= PathBufferSize || !EndWithBackslash(full, folderPath) ||
        !ShortenExistingPart(folderPath, name))
        return false;
    CharUpperBuffA(name, static_cast<DWORD>(std::strlen(name)));
    return true;
}

// Both names end in a backslash, so a prefix is a whole folder, never part of a name.
bool FolderIsWithin(const char* folder, const char* container)
{
    char folderName[PathBufferSize];
    char containerName[PathBufferSize];
    if (!NameFolder(folder, folderName) || !NameFolder(container, containerName))
        return false;
    return std::strncmp(folderName, containerName, std::strlen(containerName)) == 0;
}
