#include "Staging.h"

#include "Checksum.h"
#include "FolderWalk.h"
#include "PathBuffer.h"

#include <cstdlib>

const char StagingFolder[] = "Hollowkeep unfinished copies\\";

BOOL(WINAPI* moveFileEx)(LPCSTR existing, LPCSTR replacement, DWORD flags) = MoveFileExA;

// destDir's staging folder followed by name; with an empty name, the folder itself.
static bool ComposeStagedPath(char* out, const char* destDir, const char* name)
{
    return ComposePath(out, destDir, StagingFolder, name);
}

// The attributes of path if it is a read-only file.
static bool ReadOnly(const char* path, DWORD* attributes)
{
    *attributes = GetFileAttributesA(path);
    return *attributes != INVALID_FILE_ATTRIBUTES && (*attributes & FILE_ATTRIBUTE_READONLY);
}

bool WriteFlushedFile(const char* path, const void* data, DWORD size)
{
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_WRITE_THROUGH, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool flushed = WriteFile(file, data, size, &written, nullptr) && written == size && FlushFileBuffers(file);
    CloseHandle(file);
    if (!flushed)
        DeleteFileA(path);
    return flushed;
}

bool ReadSmallFile(const char* path, void* data, DWORD size)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD read = 0;
    bool whole = ReadFile(file, data, size, &read, nullptr) && read == size && GetFileSize(file, nullptr) == size;
    CloseHandle(file);
    return whole;
}

bool ReadWholeFile(const char* path, unsigned char** data, DWORD* size)
{
    *data = nullptr;
    *size = 0;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD high = 0;
    DWORD length = GetFileSize(file, &high);
    bool read = length != INVALID_FILE_SIZE && high == 0;
    if (read && length > 0) {
        *data = static_cast<unsigned char*>(std::malloc(length));
        DWORD got = 0;
        read = *data && ReadFile(file, *data, length, &got, nullptr) && got == length;
    }
    CloseHandle(file);
    if (read)
        *size = length;
    else
        std::free(*data);
    return read;
}

// A clean-up after a failure: the failure's error code stays the thread's last one.
void DeleteAnyFile(const char* path)
{
    DWORD error = GetLastError();
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path);
    SetLastError(error);
}

bool ReadCreationTime(const char* path, FILETIME* created)
{
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &attributes))
        return false;
    *created = attributes.ftCreationTime;
    return true;
}

bool StageCopy(const char* source, const char* destDir, const char* name)
{
    char staged[PathBufferSize];
    char folder[PathBufferSize];
    if (!ComposeStagedPath(staged, destDir, name) || !ComposeStagedPath(folder, destDir, ""))
        return false;
    // The folder is made on the first copy that finds it missing: one failed call per walk
    // instead of one CreateDirectoryA per file.
    BOOL copied = CopyFileA(source, staged, FALSE);
    if (!copied && GetLastError() == ERROR_PATH_NOT_FOUND && CreateDirectoryA(folder, nullptr))
        copied = CopyFileA(source, staged, FALSE);
    // A copy that failed half way (a full disk) leaves a partial file behind.
    if (!copied)
        DeleteAnyFile(staged);
    else
        NoteStagedCopy(destDir, name, staged);
    return copied;
}

bool CanReplace(const char* destination)
{
    // The rename needs what this open asks for; only a sharing or access error says it would fail.
    HANDLE file = CreateFileA(destination, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return true;
    }
    DWORD error = GetLastError();
    return error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED && error != ERROR_LOCK_VIOLATION;
}

// The copy must be whole on the disk before a rename makes it the one in place: NTFS may write the
// journaled rename before the lazy writer gets to the data.
bool FlushStagedCopy(const char* destDir, const char* name)
{
    char staged[PathBufferSize];
    if (!ComposeStagedPath(staged, destDir, name))
        return false;
    // CopyFileA gives the copy its source's read-only attribute, and Windows opens no read-only
    // file for writing, which FlushFileBuffers needs.
    DWORD attributes;
    bool readOnly = ReadOnly(staged, &attributes);
    if (readOnly)
        SetFileAttributesA(staged, attributes & ~FILE_ATTRIBUTE_READONLY);
    HANDLE file = CreateFileA(staged, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    bool flushed = file != INVALID_HANDLE_VALUE && FlushFileBuffers(file);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (readOnly)
        SetFileAttributesA(staged, attributes);
    return flushed;
}

// Windows 9x has no MoveFileExA: there the old file goes first, then the new one takes its name.
static bool MoveWithoutMoveFileEx(const char* existing, const char* replacement, DWORD flags)
{
    bool present = GetFileAttributesA(replacement) != INVALID_FILE_ATTRIBUTES;
    if (present && (!(flags & MOVEFILE_REPLACE_EXISTING) || !DeleteFileA(replacement)))
        return false;
    return MoveFileA(existing, replacement);
}

static bool MoveOnce(const char* existing, const char* replacement, DWORD flags)
{
    if (moveFileEx(existing, replacement, flags))
        return true;
    return GetLastError() == ERROR_CALL_NOT_IMPLEMENTED && MoveWithoutMoveFileEx(existing, replacement, flags);
}

// Windows refuses to rename over a read-only file (error 5). The copy replaces it all the same: it
// brings the attribute of its own source. The old attribute comes back if the rename still fails.
static bool MoveOverReadOnly(const char* existing, const char* replacement, DWORD flags, DWORD attributes)
{
    SetFileAttributesA(replacement, attributes & ~FILE_ATTRIBUTE_READONLY);
    if (MoveOnce(existing, replacement, flags))
        return true;
    SetFileAttributesA(replacement, attributes);
    return false;
}

// A file just closed, or opened for a moment by a scanner or an indexer, refuses a rename for a few
// milliseconds; a file held open for good costs these waits once.
static const DWORD kRetryDelaysMs[] = {5, 10, 20, 25, 40};

static bool RefusedForNow(DWORD error)
{
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
}

bool MoveIntoPlace(const char* existing, const char* replacement, DWORD flags)
{
    if (MoveOnce(existing, replacement, flags))
        return true;
    DWORD error = GetLastError();
    DWORD attributes;
    if ((flags & MOVEFILE_REPLACE_EXISTING) && error == ERROR_ACCESS_DENIED && ReadOnly(replacement, &attributes))
        return MoveOverReadOnly(existing, replacement, flags, attributes);
    for (DWORD delay : kRetryDelaysMs) {
        if (!RefusedForNow(error))
            return false;
        Sleep(delay);
        if (MoveOnce(existing, replacement, flags))
            return true;
        error = GetLastError();
    }
    return false;
}

bool PlaceStagedCopy(const char* destDir, const char* name, BOOL failIfExists)
{
    char staged[PathBufferSize];
    char destination[PathBufferSize];
    if (!ComposeStagedPath(staged, destDir, name) || !ComposePath(destination, destDir, name))
        return false;
    bool placed = MoveIntoPlace(staged, destination, failIfExists ? 0 : MOVEFILE_REPLACE_EXISTING);
    if (!placed)
        DeleteAnyFile(staged);
    return placed;
}

void DiscardStagedCopy(const char* destDir, const char* name)
{
    char staged[PathBufferSize];
    if (ComposeStagedPath(staged, destDir, name))
        DeleteAnyFile(staged);
}

// Set after the rename: a file renamed over another soon after inherits the other's creation time
// on Windows (file-system tunnelling). Opened for its attributes only, so a read-only copy works.
bool SetCreationTime(const char* destination, const FILETIME& created)
{
    HANDLE file = CreateFileA(destination, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BOOL set = SetFileTime(file, &created, nullptr, nullptr);
    CloseHandle(file);
    return set;
}

void RemoveStagingFolder(const char* destDir)
{
    DWORD error = GetLastError();
    char folder[PathBufferSize];
    if (ComposeStagedPath(folder, destDir, ""))
        RemoveDirectoryA(folder);
    SetLastError(error);
}

void DeleteFilesIn(const char* folder)
{
    char path[PathBufferSize];
    ForEachFile(folder, [&](const WIN32_FIND_DATAA& entry) {
        if (ComposePath(path, folder, entry.cFileName))
            DeleteAnyFile(path);
        return true;
    });
}

void ClearStaging(const char* destDir)
{
    // Only files are ever staged.
    char folder[PathBufferSize];
    if (ComposeStagedPath(folder, destDir, ""))
        DeleteFilesIn(folder);
    RemoveStagingFolder(destDir);
}
