// An update of a folder that keeps what it replaces: a copy about to be replaced goes into a
// keeping folder instead of being deleted, and a name about to be added is noted first in a
// journal, as is a kept copy once it is whole, so that an update ended half way can be undone
// exactly: every whole kept copy back, every noted name away.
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
// Kept by copy, the copy takes its name in keepDir at once, and is noted in the journal once its
// bytes and times are on the disk: a kept copy that the journal does not note may be cut short.
bool PlaceStagedCopyKeeping(const Keeping& keeping, const char* destDir, const char* name,
                            const WIN32_FIND_DATAA* listed, bool ruledOut);

// What an entry of the journal notes.
enum JournalNote : unsigned char {
    kNameAdded,     // the name is about to be added to the folder
    kCopyKept,      // the kept copy of the name is whole on the disk
    kCopiesNoted,   // the first entry of a journal that notes every copy kept by copy
};
extern const char kCopiesNotedMark[];  // the name of that first entry

struct JournalEntry {
    JournalNote note;
    unsigned char area;
    char name[MAX_PATH];
};

// A new journal, written through, that notes the copies kept by copy; INVALID_HANDLE_VALUE when it
// cannot be made.
HANDLE CreateJournal(const char* path);
// Every whole entry, in the order noted (a last entry cut short by a power cut is left out), into
// a heap array that the caller frees with std::free. False when the journal cannot be read.
bool ReadJournal(const char* path, JournalEntry** entries, size_t* count);
