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
// one (listed: the folder's listing knows it; otherwise the name is looked up), or else the name
// noted first as added. On failure the staged copy is gone and the earlier
// copy is where it was.
bool PlaceStagedCopyKeeping(const Keeping& keeping, const char* destDir, const char* name, bool listed);
// Moves destDir + name, which a new copy is about to replace, to keepDir + name, written through so
// that it is there before the new copy takes the name. False, with the name noted, when it cannot.
bool KeepReplacedCopy(const Keeping& keeping, const char* destDir, const char* name);
// A kept copy back to destDir + name, over whatever took its place.
bool PutKeptCopyBack(const Keeping& keeping, const char* destDir, const char* name);
// On the disk before the name appears.
bool NoteAddedName(const Keeping& keeping, const char* name);

struct JournalEntry {
    unsigned char area;
    char name[MAX_PATH];
};

// A new, empty journal, written through; INVALID_HANDLE_VALUE when it cannot be made.
HANDLE CreateJournal(const char* path);
// Every whole entry, in the order noted (a last entry cut short by a power cut is left out), into
// a heap array that the caller frees with std::free. False when the journal cannot be read.
bool ReadJournal(const char* path, JournalEntry** entries, size_t* count);
