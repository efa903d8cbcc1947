/*
 * Copies the host's save files into a backup folder with plain Win32 calls, each file going
 * through a staging folder under its destination before a rename puts it in place. PlainBackup
 * takes the pictures, the lineage files, the core set, then the album, the last only after a whole
 * core set. CopyFound stages, renames and stamps one file at a time; the core set is staged whole,
 * then renamed together under a marker file. A marker present at the start ends the run before any
 * staging is cleared. Creation times are carried over separately, since Copies::Changed compares
 * them.
 */
#include "PlainBackup.h"
#include "PlainWalk.h"

#include "backup/BackupSet.h"
#include "fileops/Staging.h"
#include "host/HostSettings.h"

#include <string>
#include <unordered_map>

namespace {

const DWORD kAnyShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// No separator is added between dir and the rest, so dir must end in its own. An empty name gives
// the staging folder itself, and "*" a search pattern for it.
bool StagedPath(Path& out, const char* dir, const char* name)
{
    return ComposePath(out, dir, StagingFolder, name);
}

void DeleteAnyFile(const char* path)
{
    // CopyFileA carries the read-only attribute over to the copy, and DeleteFileA refuses a
    // read-only file, so the attributes are reset first.
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path);
}

void RemoveStaging(const char* dir)
{
    Path folder;
    // RemoveDirectoryA fails on a folder that still holds something, so files left in staging keep
    // it alive until ClearStagingIn deletes them.
    if (StagedPath(folder, dir, ""))
        RemoveDirectoryA(folder);
}

// What an interrupted run left: normally the find fails, there being no staging folder.
void ClearStagingIn(const char* dir)
{
    Path pattern, path;
    if (!StagedPath(pattern, dir, "*"))
        return;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(pattern, &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && StagedPath(path, dir, entry.cFileName))
                DeleteAnyFile(path);
        } while (FindNextFileA(find, &entry));
        FindClose(find);
    }
    RemoveStaging(dir);
}

// The staging folder is made when the first copy of a walk finds it missing.
bool Stage(const char* source, const char* dir, const char* name)
{
    Path staged, folder;
    if (!StagedPath(staged, dir, name) || !StagedPath(folder, dir, ""))
        return false;
    BOOL copied = CopyFileA(source, staged, FALSE);
    // The error code must be read straight after the failed copy. Only a missing folder earns a
    // second try; any other failure, such as a locked source, goes on to delete whatever part of
    // the copy was written.
    if (!copied && GetLastError() == ERROR_PATH_NOT_FOUND && CreateDirectoryA(folder, nullptr))
        copied = CopyFileA(source, staged, FALSE);
    if (!copied)
        DeleteAnyFile(staged);
    return copied;
}

bool Place(const char* dir, const char* name)
{
    Path staged, destination;
    if (!StagedPath(staged, dir, name) || !ComposePath(destination, dir, name))
        return false;
    // Staging lies under dir, so this is a rename within one volume, not a second copy: the old
    // file stays under its name until the complete new one replaces it.
    bool placed = MoveFileExA(staged, destination, MOVEFILE_REPLACE_EXISTING);
    if (!placed)
        DeleteAnyFile(staged);
    return placed;
}

bool SetCreated(const char* dir, const char* name, const FILETIME& created)
{
    Path destination;
    if (!ComposePath(destination, dir, name))
        return false;
    HANDLE file = CreateFileA(destination, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // The null arguments leave the access and last-write times alone. CopyFileA already kept the
    // last-write time but gave the copy a creation time of its own.
    BOOL set = SetFileTime(file, &created, nullptr, nullptr);
    CloseHandle(file);
    return set;
}

// What a backup compares a copy with its source by.
struct Stamp {
    DWORD sizeHigh;
    DWORD sizeLow;
    FILETIME lastWrite;
    FILETIME created;
};

typedef std::unordered_map<std::string, Stamp> Listing;

Stamp StampOf(const WIN32_FIND_DATAA& entry)
{
    return {entry.nFileSizeHigh, entry.nFileSizeLow, entry.ftLastWriteTime, entry.ftCreationTime};
}

bool SameTime(const FILETIME& left, const FILETIME& right)
{
    return left.dwLowDateTime == right.dwLowDateTime && left.dwHighDateTime == right.dwHighDateTime;
}

// The files of dir by one walk, as the program reads the copies in a backup folder.
void ListCopies(const char* dir, Listing& listing)
{
    Path search;
    if (!ComposePath(search, dir, "*"))
        return;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(search, &entry);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            listing[entry.cFileName] = StampOf(entry);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
}

// True only when name, size, last-write time and creation time all agree. The lookup is by exact
// bytes, so a name that differs only in case counts as absent and the file is copied.
bool Matches(const Listing& listing, const WIN32_FIND_DATAA& entry)
{
    auto found = listing.find(entry.cFileName);
    if (found == listing.end())
        return false;
    const Stamp& copy = found->second;
    return copy.sizeHigh == entry.nFileSizeHigh && copy.sizeLow == entry.nFileSizeLow &&
           SameTime(copy.lastWrite, entry.ftLastWriteTime) && SameTime(copy.created, entry.ftCreationTime);
}

// Returns the accepted files that are now in toDir, copied or already matching, or -1 after any
// failure. With five accepted, three matching and two copied it returns 5; should one copy fail,
// the walk still tries the others and then returns -1.
int CopyFound(const char* fromDir, const char* pattern, const char* toDir, Accept accept, Copies copies)
{
    Listing listing;
    // For any other value of copies the listing stays empty, so Matches finds nothing and every
    // accepted file is copied.
    if (copies == Copies::Changed)
        ListCopies(toDir, listing);
    Path search;
    if (!ComposePath(search, fromDir, pattern))
        return -1;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(search, &entry);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    int count = 0;
    bool anyFailed = false;
    bool anyCopyTried = false;
    do {
        if (!Accepted(entry, accept))
            continue;
        if (Matches(listing, entry)) {
            ++count;
            continue;
        }
        anyCopyTried = true;
        Path source;
        if (ComposePath(source, fromDir, entry.cFileName) && Stage(source, toDir, entry.cFileName) &&
            Place(toDir, entry.cFileName) && SetCreated(toDir, entry.cFileName, entry.ftCreationTime))
            ++count;
        else
            anyFailed = true;
    } while (FindNextFileA(find, &entry));
    // GetLastError here belongs to the FindNextFileA that ended the loop, so no other call may
    // come between them, FindClose included. Anything but ERROR_NO_MORE_FILES means that the walk
    // broke off early.
    if (anyFailed || GetLastError() != ERROR_NO_MORE_FILES)
        count = -1;
    FindClose(find);
    if (anyCopyTried)
        RemoveStaging(toDir);
    return count;
}

int CopyDigitNamed(const char* fromDir, const char* pattern, const char* prefix, const char* subfolder, Copies copies)
{
    Path toDir;
    if (!ComposePath(toDir, prefix, subfolder))
        return -1;
    // The result is ignored because the folder usually exists already; if it could not be made,
    // the copies into it fail and CopyFound reports that.
    CreateDirectoryA(toDir, nullptr);
    return CopyFound(fromDir, pattern, toDir, Accept::DigitNamed, copies);
}

// Only a sharing or access error says that the rename would fail; a missing file is fine.
bool AllReplaceable(const char* prefix)
{
    for (const char* name : CoreFiles) {
        Path destination;
        if (!ComposePath(destination, prefix, name))
            return false;
        // A rename needs DELETE access to the file it replaces, so asking for the same access here
        // tests it without changing anything. Sharing everything keeps this open from clashing
        // with holders that allow deletion.
        HANDLE file = CreateFileA(destination, DELETE, kAnyShare, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            continue;
        }
        DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION)
            return false;
    }
    return true;
}

const char kMarker[] = "Hollowkeep set being placed";
// Put before a core file's name, so that its earlier copy can lie in the staging folder beside the
// new one without a clash.
const char kAsidePrefix[] = "earlier ";
const DWORD kSetRenameFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;

bool Present(const char* path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

bool AsidePath(Path& out, const char* dir, const char* name)
{
    Path asideName;
    return ComposeText(asideName, sizeof asideName, kAsidePrefix, name) && StagedPath(out, dir, asideName);
}

// The data on the disk before any rename of the set.
bool Flush(const char* dir, const char* name)
{
    Path staged;
    if (!StagedPath(staged, dir, name))
        return false;
    GetFileAttributesA(staged);
    // FlushFileBuffers needs a handle with write access, though nothing is written through it.
    HANDLE file = CreateFileA(staged, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool flushed = FlushFileBuffers(file);
    CloseHandle(file);
    return flushed;
}

// Copies and flushes the whole core set while the files in place stay untouched, and fills created
// in the order of CoreFiles. On failure the copies already staged remain, for the next run's
// ClearStagingIn.
bool StageCore(const char* prefix, FILETIME created[CoreFileCount])
{
    Path marker;
    if (!StagedPath(marker, prefix, kMarker) || Present(marker))
        return false;
    for (int i = 0; i < CoreFileCount; ++i) {
        Path source;
        WIN32_FILE_ATTRIBUTE_DATA attributes;
        if (!ComposePath(source, homeDir, CoreFiles[i]) ||
            !GetFileAttributesExA(source, GetFileExInfoStandard, &attributes) ||
            !Stage(source, prefix, CoreFiles[i]) || !Flush(prefix, CoreFiles[i]))
            return false;
        created[i] = attributes.ftCreationTime;
    }
    return AllReplaceable(prefix);
}

// The marker holds the creation times in the order of CoreFiles, 8 bytes each, and is flushed
// before the first rename, so an interrupted placing leaves both a sign of itself and the times
// still to be set.
bool WriteMarker(const char* prefix, const FILETIME created[CoreFileCount])
{
    Path marker;
    if (!StagedPath(marker, prefix, kMarker))
        return false;
    HANDLE file = CreateFileA(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_WRITE_THROUGH, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool kept = WriteFile(file, created, CoreFileCount * sizeof(FILETIME), &written, nullptr) && FlushFileBuffers(file);
    CloseHandle(file);
    return kept;
}

// Each earlier copy aside, each new one into place, written through; then the marker and the
// earlier copies go, and the times are set. Checked once more just before, as the program does.
bool PlaceCore(const char* prefix, const FILETIME created[CoreFileCount])
{
    if (!AllReplaceable(prefix) || !WriteMarker(prefix, created))
        return false;
    // All earlier copies move aside before any new one goes in. On a first backup there is no
    // destination, so nothing moves. A failure from here until the marker is deleted leaves it
    // behind, and later runs then return -1.
    for (const char* name : CoreFiles) {
        Path staged, destination, aside;
        if (!StagedPath(staged, prefix, name) || !ComposePath(destination, prefix, name) ||
            !AsidePath(aside, prefix, name))
            return false;
        if (Present(staged) && Present(destination) && !Present(aside) &&
            !MoveFileExA(destination, aside, kSetRenameFlags))
            return false;
    }
    for (const char* name : CoreFiles) {
        Path staged, destination;
        if (!StagedPath(staged, prefix, name) || !ComposePath(destination, prefix, name) ||
            (Present(staged) && !MoveFileExA(staged, destination, kSetRenameFlags)))
            return false;
    }
    Path marker;
    if (!StagedPath(marker, prefix, kMarker))
        return false;
    // The marker goes before the earlier copies: stopped between the two, the run leaves only
    // spare files that the next ClearStagingIn removes, not a marker whose earlier copies are
    // partly gone.
    DeleteFileA(marker);
    for (const char* name : CoreFiles) {
        Path aside;
        if (AsidePath(aside, prefix, name))
            DeleteAnyFile(aside);
    }
    RemoveStaging(prefix);
    for (int i = 0; i < CoreFileCount; ++i) {
        if (!SetCreated(prefix, CoreFiles[i], created[i]))
            return false;
    }
    return true;
}

// Takes no Copies value: the core set is copied afresh each time, changed or not, and counts as
// CoreFileCount files or as a failure, never as a part.
int CopyCore(const char* prefix)
{
    FILETIME created[CoreFileCount];
    bool copied = StageCore(prefix, created) && PlaceCore(prefix, created);
    RemoveStaging(prefix);
    return copied ? CoreFileCount : -1;
}

}  // namespace

int PlainBackup(const char* folder, Copies copies)
{
    Path prefix, pictures, lineage;
    if (!ComposePath(prefix, folder, "\\") || !ComposePath(pictures, prefix, kPictureSubfolder) ||
        !ComposePath(lineage, prefix, kLineageSubfolder))
        return -1;
    CreateDirectoryA(folder, nullptr);
    Path marker;
    // Must come before the clearing below, which would delete the marker and the earlier copies
    // set aside with it.
    if (!StagedPath(marker, prefix, kMarker) || Present(marker))
        return -1;
    ClearStagingIn(prefix);
    ClearStagingIn(pictures);
    ClearStagingIn(lineage);
    int total = 0;
    Tally(total, CopyDigitNamed(portraitDir, kPicturePattern, prefix, kPictureSubfolder, copies));
    Tally(total, CopyDigitNamed(lineageDir, kLineagePattern, prefix, kLineageSubfolder, copies));
    int core = CopyCore(prefix);
    Tally(total, core);
    if (core == CoreFileCount)
        Tally(total, CopyFound(homeDir, kAlbumPattern, prefix, Accept::FilesOnly, copies));
    return total;
}
