// The chain of a backup folder's whole generations, newest first, each linked to the backup that
// replaced it; what a generation folder is (the states of History.h), and when the folder's newest
// backup was taken.
#pragma once
#include "fileops/PathBuffer.h"

#include <windows.h>
#include <cstddef>

// What a generation folder is, told by its history files.
enum GenerationState { kForeign, kMaking, kWhole, kBeingRemoved };
GenerationState StateOf(const char* generation);

// A prefix's area folder (Layout.h), and its folder of earlier backups.
bool ComposeAreaDir(char* out, const char* prefix, int area);
bool ComposeEarlierBackups(char* out, const char* prefix);

// When the folder's newest backup was taken: its time file, or, for a folder that an older
// Hollowkeep made, the newest last-write time of its core copies. False when it holds no backup.
bool ReadBackupTime(const char* prefix, FILETIME& taken);
// The time file alone; false when it is not there or not whole.
bool ReadTimeFile(const char* prefix, FILETIME& time);

// One whole generation of a backup folder, as its record's header tells it.
struct ChainLink {
    char prefix[PathBufferSize];
    FILETIME taken;
    FILETIME next;
    bool linked;  // reached from the folder's time through each newer one's next: its chain is whole
};
// Every whole generation of the backup folder, newest first by when taken, into a heap array that
// the caller frees with std::free (null when there is none). False when the folder of generations
// cannot be read to its end or no memory can be had.
bool ReadGenerationChain(const char* prefix, ChainLink** links, size_t* count);

// A generation's folders, each removed only when nothing is left in it.
void RemoveGenerationFolders(const char* generation);
