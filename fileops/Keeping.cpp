#include "Keeping.h"

#include "PathBuffer.h"
#include "Staging.h"

#include <cstdlib>
#include <cstring>

// An entry must name something.
const char kCopiesNotedMark[] = "*";

// Each move is on the disk before the new copy takes the name, so that a power cut keeps the order.
static const DWORD kKeepFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;

// Moves destDir + name, which a new copy is about to replace, to keepDir + name, written through so
// that it is there before the new copy takes the name.
static bool KeepReplacedCopy(const Keeping& keeping, const char* destDir, const char* name)
{
    char from[PathBufferSize];
    char to[PathBufferSize];
    return ComposePath(from, destDir, name) && ComposePath(to, keeping.keepDir, name) &&
           MoveIntoPlace(from, to, kKeepFlags);
}

// A kept copy back to destDir + name, over whatever took its place.
static bool PutKeptCopyBack(const Keeping& keeping, const char* destDir, const char* name)
{
    char from[PathBufferSize];
    char to[PathBufferSize];
    return ComposePath(from, keeping.keepDir, name) && ComposePath(to, destDir, name) &&
           MoveIntoPlace(from, to, kKeepFlags);
}

// On the disk before what it notes. An entry: the note (the high four bits) and the area in one
// byte, the name's length, the name without its NUL.
static bool Note(HANDLE journal, JournalNote note, unsigned char area, const char* name)
{
    size_t length = std::strlen(name);
    unsigned char entry[2 + MAX_PATH];
    DWORD written = 0;
    // A name of a file is at most 255 characters: its length takes one byte.
    bool noted = length > 0 && length <= 255;
    if (noted) {
        entry[0] = static_cast<unsigned char>(note << 4 | area);
        entry[1] = static_cast<unsigned char>(length);
        std::memcpy(entry + 2, name, length);
        DWORD size = static_cast<DWORD>(length + 2);
        noted = WriteFile(journal, entry, size, &written, nullptr) && written == size;
    }
    return noted;
}

static bool NoteAddedName(const Keeping& keeping, const char* name)
{
    return Note(keeping.journal, kNameAdded, keeping.area, name);
}

// The earlier copy is kept: now the new one takes its name, or else the earlier one comes back.
static bool PlaceAfterMoving(const Keeping& keeping, const char* destDir, const char* name, const char* staged,
                             const char* destination)
{
    if (!KeepReplacedCopy(keeping, destDir, name))
        return false;
    if (MoveIntoPlace(staged, destination, MOVEFILE_REPLACE_EXISTING))
        return true;
    PutKeptCopyBack(keeping, destDir, name);
    return false;
}

// The creation time that CopyFileA does not carry, and the copy on the disk, in one open. The copy
// has its source's read-only attribute, and Windows opens no read-only file for writing: only then
// is the attribute taken off for the open and put back after.
static bool TimeAndFlush(const char* path, const FILETIME& created)
{
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        attributes = GetFileAttributesA(path);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
            SetFileAttributesA(path, attributes & ~FILE_ATTRIBUTE_READONLY))
            file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    bool done = file != INVALID_HANDLE_VALUE && SetFileTime(file, &created, nullptr, nullptr) && FlushFileBuffers(file);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (attributes != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesA(path, attributes);
    return done;
}

// Asked to fail if the copy is there, CopyFileA does not look for it first: under Wine that look
// for a name that is not there is one more search of the whole folder. A copy that an earlier try
// left is replaced.
static bool CopyNewFile(const char* source, const char* copy)
{
    return CopyFileA(source, copy, TRUE) || (GetLastError() == ERROR_FILE_EXISTS && CopyFileA(source, copy, FALSE));
}

// The earlier copy's bytes go under its name in keepDir, with its size and both times, on the disk,
// and are noted whole; then the new copy is renamed over the earlier one, so that the name is never
// made again. Or else the earlier one stays in place, and its kept copy goes.
static bool PlaceAfterCopying(const Keeping& keeping, const char* name, const FILETIME& created, const char* staged,
                              const char* destination)
{
    char kept[PathBufferSize];
    if (!ComposePath(kept, keeping.keepDir, name))
        return false;
    if (CopyNewFile(destination, kept) && TimeAndFlush(kept, created) &&
        Note(keeping.journal, kCopyKept, keeping.area, name) &&
        MoveIntoPlace(staged, destination, MOVEFILE_REPLACE_EXISTING))
        return true;
    // A copy that failed half way (a full disk) leaves a partial file behind.
    DeleteAnyFile(kept);
    return false;
}

static bool PlaceAfterKeeping(const Keeping& keeping, const char* destDir, const char* name,
                              const WIN32_FIND_DATAA* listed, const char* staged, const char* destination)
{
    if (keeping.by == kKeepByMove)
        return PlaceAfterMoving(keeping, destDir, name, staged, destination);
    FILETIME created;
    if (listed)
        created = listed->ftCreationTime;
    else if (!ReadCreationTime(destination, &created))
        return false;
    return PlaceAfterCopying(keeping, name, created, staged, destination);
}

bool PlaceStagedCopyKeeping(const Keeping& keeping, const char* destDir, const char* name,
                            const WIN32_FIND_DATAA* listed, bool ruledOut)
{
    char staged[PathBufferSize];
    char destination[PathBufferSize];
    if (!ComposePath(staged, destDir, StagingFolder, name) || !ComposePath(destination, destDir, name))
        return false;
    // The listing knows names as they are spelt; the system also finds one spelt in another case,
    // which is a copy to keep, not a name to add: an undo deletes every name the journal holds.
    bool earlier = listed || (!ruledOut && GetFileAttributesA(destination) != INVALID_FILE_ATTRIBUTES);
    bool placed = earlier ? PlaceAfterKeeping(keeping, destDir, name, listed, staged, destination)
                          : NoteAddedName(keeping, name) && MoveIntoPlace(staged, destination, 0);
    if (!placed)
        DeleteAnyFile(staged);
    return placed;
}

HANDLE CreateJournal(const char* path)
{
    HANDLE journal =
        CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_FLAG_WRITE_THROUGH, nullptr);
    if (journal != INVALID_HANDLE_VALUE && !Note(journal, kCopiesNoted, 0, kCopiesNotedMark)) {
        CloseHandle(journal);
        DeleteAnyFile(path);
        journal = INVALID_HANDLE_VALUE;
    }
    return journal;
}

// The whole entries of a journal's data, each at its offset; entries null to count them only.
static size_t ParseJournal(const unsigned char* data, DWORD size, JournalEntry* entries)
{
    size_t found = 0;
    for (DWORD at = 0; at + 2 <= size;) {
        size_t length = data[at + 1];
        if (length == 0 || at + 2 + length > size)
            break;  // the last entry, cut short
        if (entries) {
            entries[found].note = static_cast<JournalNote>(data[at] >> 4);
            entries[found].area = data[at] & 0x0f;
            std::memcpy(entries[found].name, data + at + 2, length);
            entries[found].name[length] = '\0';
        }
        ++found;
        at += static_cast<DWORD>(2 + length);
    }
    return found;
}

// Counted first: a journal of every picture of a large folder would ask for many times the room of
// its entries if each were taken for the shortest.
bool ReadJournal(const char* path, JournalEntry** entries, size_t* count)
{
    *entries = nullptr;
    *count = 0;
    unsigned char* data;
    DWORD size;
    if (!ReadWholeFile(path, &data, &size))
        return false;
    size_t found = ParseJournal(data, size, nullptr);
    JournalEntry* read = found ? static_cast<JournalEntry*>(std::malloc(found * sizeof(JournalEntry))) : nullptr;
    bool whole = found == 0 || read;
    if (read)
        ParseJournal(data, size, read);
    std::free(data);
    if (!whole)
        return false;
    *entries = read;
    *count = found;
    return true;
}
