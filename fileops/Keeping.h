// An update of a folder that keeps what it replaces: a copy about to be replaced moves into a
// keeping folder instead of being deleted, and a name about to be added is noted first in a
// journal, so that an update ended half way can be undone exactly: every kept copy back, every
// noted name away.
#pragma once
#include <windows.h>
#include <cstddef>

struct Keeping {
    const char* keepDir;  // where this folder's replaced copies go (a prefix ending in a backslash)
    unsigned char area;   // the folder's place in its layout, noted with each name it adds
    HANDLE journal;       // from CreateJournal
};

// Puts destDir's staged copy of name (Staging.h) in place: the earlier copy kept first when there is
// one, or else the name noted first as added. listed: the folder's listing knows the earlier copy;
// ruledOut: the listing shows there is none in any case; neither: the name is looked up. On
// failure the staged copy is gone and the earlier copy is where it was.
bool PlaceStagedCopyKeeping(const Keeping& keeping, const char* destDir, const char* name, bool listed,
                            bool ruledOut);

struct JournalEntry {
    unsigned char area;
    char name[MAX_PATH];
};

// A new, empty journal, written through; INVALID_HANDLE_VALUE when it cannot be made.
HANDLE CreateJournal(const char* path);
// Every whole entry, in the order noted (a last entry cut short by a power cut is left out), into
// a heap array that the caller frees with std::free. False when the journal cannot be read.
bool ReadJournal(const char* path, JournalEntry** entries, size_t* count);
