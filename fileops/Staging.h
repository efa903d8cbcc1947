// Copies written whole beside their destination before they replace it, so that a destination
// holds its old bytes or its new ones, never a torn copy: not when the disk fills, not when the
// process is ended in the middle.
#pragma once
#include <windows.h>

// The subfolder of a destination folder where copies wait until they are complete.
extern const char StagingFolder[];

bool ReadCreationTime(const char* path, FILETIME* created);

// Copies source whole to destDir's staging folder under name; on failure nothing stays staged.
bool StageCopy(const char* source, const char* destDir, const char* name);
// False when destination exists but is held open so that it cannot be replaced.
bool CanReplace(const char* destination);
// Writes the staged copy's data to the disk, so that no rename can put a name in place before it.
bool FlushStagedCopy(const char* destDir, const char* name);
// Renames the staged copy over destDir + name; a staged copy that cannot be placed is discarded.
bool PlaceStagedCopy(const char* destDir, const char* name, BOOL failIfExists);
// MoveFileExA(existing, replacement, flags) that also replaces a read-only file, tries a refusal
// that may last only a moment again for about 100 ms, and works on Windows 9x.
bool MoveIntoPlace(const char* existing, const char* replacement, DWORD flags);
// A small file written through and flushed, so that it is on the disk before what it stands for;
// after a failure it is not there.
bool WriteFlushedFile(const char* path, const void* data, DWORD size);
// The whole of such a file, when it holds exactly size bytes.
bool ReadSmallFile(const char* path, void* data, DWORD size);
// The whole of a file into a heap block that the caller frees with std::free (null when empty).
bool ReadWholeFile(const char* path, unsigned char** data, DWORD* size);
// A read-only file cannot be deleted on Windows until the attribute is gone.
void DeleteAnyFile(const char* path);
// Every file of folder (a prefix ending in a backslash) goes; its subfolders stay.
void DeleteFilesIn(const char* folder);
void DiscardStagedCopy(const char* destDir, const char* name);
bool SetCreationTime(const char* destination, const FILETIME& created);

// RemoveStagingFolder takes the folder away once it is empty; ClearStaging first deletes
// whatever an interrupted run left in it.
void RemoveStagingFolder(const char* destDir);
void ClearStaging(const char* destDir);

// Replaceable so that tests can play a system without MoveFileExA.
extern BOOL(WINAPI* moveFileEx)(LPCSTR existing, LPCSTR replacement, DWORD flags);
