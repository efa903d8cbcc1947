// Which of the host's files make its saved data: the four core files, the pictures and lineage
// files whose names begin with a digit, the albums; and a stamp of the core set, what a save changes.
#pragma once
#include <windows.h>

const int CoreFileCount = 4;
extern const char* const CoreFiles[CoreFileCount];
// Which of CoreFiles name is, case aside; -1 for none.
int CoreFileIndex(const char* name);

extern const char kPicturePattern[];  // in portraitDir
extern const char kLineagePattern[];  // in lineageDir
extern const char kAlbumPattern[];    // in homeDir

int StartsWithDigit(WIN32_FIND_DATAA entry);

// Four attribute reads of the core set, or of a backup folder's copies of it.
struct CoreSetStamp {
    bool whole;  // all four core files are there
    DWORD sizeHigh[CoreFileCount];
    DWORD sizeLow[CoreFileCount];
    FILETIME lastWrite[CoreFileCount];
    FILETIME created[CoreFileCount];
};
// folder is a prefix, or null (then the stamp is not whole).
void ReadCoreSetStamp(const char* folder, CoreSetStamp& stamp);
// Exactly the same reading: a save in between changes a size or a time.
bool SameCoreSetStamp(const CoreSetStamp& a, const CoreSetStamp& b);
// The host's core set against copies of it (a backup's), file by file as SameFile.h compares them.
bool CopiesHoldCoreSet(const CoreSetStamp& host, const CoreSetStamp& copies);
