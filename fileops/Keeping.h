// An update of a folder that keeps what it replaces: a copy about to be replaced goes into a
// keeping folder instead of being deleted, and a name about to be added is noted first in a
// journal, so that an update ended half way can be undone exactly: every kept copy back, every
// noted name away.
#pragma once
#include <windows.h>
#include <cstddef>

// How a replaced copy is kept. Moved, it leaves its name, which its new copy then makes again;
// copied, its name stays and its new copy is renamed over it. Under Wine and on FAT every new name
// is a search of the whole folder: a folder of many names keeps by copy, one of few large files by
// moving them.
enum KeepBy : unsigned char { kKeepByMove, kKeepByCopy };

struct Keeping {
    const char* keepDir;  // where this folder's replaced copies go (a prefix ending in a backslash)
    unsigned char area;   // the folder's place in its layout, noted with each name it adds
    KeepBy by;
    HANDLE journal;       // from CreateJournal
};

// Puts destDir's staged copy of name (Staging.h) in place: the earlier copy kept first when there is
// one, or else the name noted first as added. listed: the folder listing's record of the earlier
// copy, or null; ruledOut: the listing shows there is none in any case; neither: the name is looked
// up. On failure the staged copy is gone and the earlier copy is where it was, not kept.
// Kept by copy, the copy waits in keepDir's staging folder until its bytes and times are on the
// disk, and only then takes its name there: what the staging folder holds is never a kept copy.
bool PlaceStagedCopyKeeping(const Keeping& keeping, const char* destDir, const char* name,
                            const WIN32_FIND_DATAA* listed, bool ruledOut);

struct JournalEntry {
    unsigned char area;
    char name[MAX_PATH];
};

// A new, empty journal, written through; INVALID_HANDLE_VALUE when it cannot be made.
HANDLE CreateJournal(const char* path);
// Every whole entry, in the order noted (a last entry cut short by a power cut is left out), into
// a heap array that the caller frees with std::free. False when the journal cannot be read.
bool ReadJournal(const char* path, JournalEntry** entries, size_t* count);
