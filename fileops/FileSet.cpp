#include "FileSet.h"

#include "CopyFailures.h"
#include "PathBuffer.h"
#include "SameFile.h"
#include "Staging.h"

// How a set replaces its earlier copies in toDir. N is a name's new copy, staged; O its earlier
// copy, renamed aside into the staging folder (or into a keeping folder, where it stays); M the
// marker, which holds the sources' creation times; "in place" is toDir + name. What is on disk
// after each step, and what the next run of the same operation does when it finds it:
//
//   state       on disk                                              the next run
//   staging     no M; N for some names, the last perhaps torn        deletes them: the old set stands
//   staged      M; every N whole and flushed; every name as it was   finishes (the steps below)
//   aside k     M; every N; O for the first k, gone from their place finishes
//   placing k   M; every O; the first k new in place, N for the rest finishes
//   placed      M; every name new in place; O not yet all deleted    deletes M, then the O's not kept
//   done        no M; maybe O's or N's left over                     deletes them
//
// From the first rename aside until the last new copy is in place, a name is missing from its
// place, and both operations refuse a set that lacks a file: a half-placed set never passes for a
// whole one. A rename refused on the way is undone: each new copy goes back to N and each O back
// to its place, which is again "aside" and then "staged", so that a run killed while undoing is
// finished by the next one. Only when undoing is refused too does M stay, for the next run.

static const char kMarker[] = "Hollowkeep set being placed";
static const char kAsidePrefix[] = "earlier ";
// Each rename is on the disk before the next is made, so that a power cut keeps their order.
static const DWORD kSetRenameFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;

// The three places of a name of the set.
struct SetPaths {
    char inPlace[PathBufferSize];
    char staged[PathBufferSize];
    char aside[PathBufferSize];
};

// With a keeping folder, an earlier copy goes aside into it under its own name, and stays there.
static bool ComposeSetPaths(SetPaths& paths, const char* toDir, const char* name, const char* keepDir)
{
    if (!ComposePath(paths.inPlace, toDir, name) || !ComposePath(paths.staged, toDir, StagingFolder, name))
        return false;
    if (keepDir)
        return ComposePath(paths.aside, keepDir, name);
    char asideName[PathBufferSize];
    return ComposeText(asideName, sizeof asideName, kAsidePrefix, name) &&
           ComposePath(paths.aside, toDir, StagingFolder, asideName);
}

static bool Present(const char* path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

static bool Move(const char* from, const char* to)
{
    return MoveIntoPlace(from, to, kSetRenameFlags);
}

static bool ComposeMarkerPath(char* out, const char* toDir)
{
    return ComposePath(out, toDir, StagingFolder, kMarker);
}

static bool MarkerPresent(const char* toDir)
{
    char marker[PathBufferSize];
    return ComposeMarkerPath(marker, toDir) && GetFileAttributesA(marker) != INVALID_FILE_ATTRIBUTES;
}

// On the disk before the first rename that it stands for.
static bool WriteMarker(const char* toDir, const FILETIME created[], int count)
{
    char marker[PathBufferSize];
    return ComposeMarkerPath(marker, toDir) &&
           WriteFlushedFile(marker, created, static_cast<DWORD>(count * sizeof(FILETIME)));
}

static bool ReadMarker(const char* toDir, FILETIME created[], int count)
{
    char marker[PathBufferSize];
    return ComposeMarkerPath(marker, toDir) &&
           ReadSmallFile(marker, created, static_cast<DWORD>(count * sizeof(FILETIME)));
}

static bool DeleteMarker(const char* toDir)
{
    char marker[PathBufferSize];
    return ComposeMarkerPath(marker, toDir) && DeleteFileA(marker);
}

// From any state to "placed". Returns the index of the name whose rename was refused, or count.
static int MoveForward(const char* toDir, const char* const names[], int count, const char* keepDir)
{
    SetPaths paths;
    for (int i = 0; i < count; ++i) {
        if (!ComposeSetPaths(paths, toDir, names[i], keepDir))
            return i;
        bool due = Present(paths.staged) && Present(paths.inPlace) && !Present(paths.aside);
        if (due && !Move(paths.inPlace, paths.aside))
            return i;
    }
    for (int i = 0; i < count; ++i) {
        if (!ComposeSetPaths(paths, toDir, names[i], keepDir) ||
            (Present(paths.staged) && !Move(paths.staged, paths.inPlace)))
            return i;
    }
    return count;
}

// From any state back to "staged", in name order: a name already new goes back first, a name still
// missing comes back last, so that the old set is whole only once it is all old again. Stops at
// the first refusal, so that a name is still missing then.
static bool MoveBack(const char* toDir, const char* const names[], int count, const char* keepDir)
{
    SetPaths paths;
    for (int i = 0; i < count; ++i) {
        if (!ComposeSetPaths(paths, toDir, names[i], keepDir))
            return false;
        if (!Present(paths.aside))
            continue;
        if (Present(paths.inPlace) && !Present(paths.staged) && !Move(paths.inPlace, paths.staged))
            return false;
        if (!Move(paths.aside, paths.inPlace))
            return false;
    }
    return true;
}

// Staged, or undone back to it: M goes first, so that what is left is only staged copies.
static void DiscardStaged(const char* toDir, const char* const names[], int count)
{
    if (MarkerPresent(toDir) && !DeleteMarker(toDir))
        return;
    for (int i = 0; i < count; ++i)
        DiscardStagedCopy(toDir, names[i]);
    RemoveStagingFolder(toDir);
}

// An earlier copy that its new copy repeats (SameFile.h) is nothing to keep.
static bool SameAsNew(const SetPaths& paths, const FILETIME* created)
{
    WIN32_FILE_ATTRIBUTE_DATA aside;
    WIN32_FILE_ATTRIBUTE_DATA inPlace;
    if (!GetFileAttributesExA(paths.aside, GetFileExInfoStandard, &aside) ||
        !GetFileAttributesExA(paths.inPlace, GetFileExInfoStandard, &inPlace))
        return false;
    SizeAndTimes placed = SizeAndTimesOf(inPlace);
    if (created)
        placed.created = *created;
    return SameFile(SizeAndTimesOf(aside), placed);
}

// Placed: M goes first, which ends the placement (a marker that stays is deleted by the next run,
// which finds nothing more to rename); the earlier copies after it, but for those kept. Then the
// times, set after the renames since a file renamed over another takes the other's creation time
// on Windows (tunnelling). Returns the index of the first name whose time could not be set, or
// count.
static int FinishPlaced(const char* toDir, const char* const names[], int count, const FILETIME created[],
                        const char* keepDir)
{
    DeleteMarker(toDir);
    SetPaths paths;
    for (int i = 0; i < count; ++i) {
        if (ComposeSetPaths(paths, toDir, names[i], keepDir) &&
            (!keepDir || SameAsNew(paths, created ? &created[i] : nullptr)))
            DeleteAnyFile(paths.aside);
    }
    RemoveStagingFolder(toDir);
    int failed = count;
    for (int i = 0; i < count && created; ++i) {
        bool timed = ComposeSetPaths(paths, toDir, names[i], keepDir) && SetCreationTime(paths.inPlace, created[i]);
        if (!timed && failed == count)
            failed = i;
    }
    return failed;
}

// Forward from any state with M, or back when forward is refused. Returns the index of the name
// that stands in the way of both (or whose time could not be set), or count. refusedOnTheWay
// receives the index of the name whose refusal turned the set back, or count.
static int Settle(const char* toDir, const char* const names[], int count, const FILETIME created[],
                  const char* keepDir, int& refusedOnTheWay)
{
    refusedOnTheWay = MoveForward(toDir, names, count, keepDir);
    if (refusedOnTheWay == count)
        return FinishPlaced(toDir, names, count, created, keepDir);
    // The refusal's reason is what the user is told, not what the renames back leave.
    DWORD error = GetLastError();
    bool movedBack = MoveBack(toDir, names, count, keepDir);
    if (movedBack)
        DiscardStaged(toDir, names, count);
    SetLastError(error);
    return movedBack ? count : refusedOnTheWay;
}

// The failure noted with the system's reason for it, which the deletes of the discard would overwrite.
static void DiscardAndNote(const char* toDir, const char* const names[], int count, int failed)
{
    DWORD error = GetLastError();
    DiscardStaged(toDir, names, count);
    SetLastError(error);
    NoteCopyFailure(names[failed]);
}

// A rename fails on a file that is held open; asked before any file of the set moves.
static int FirstIrreplaceable(const char* toDir, const char* const names[], int count, char* path)
{
    for (int i = 0; i < count; ++i) {
        if (!ComposePath(path, toDir, names[i]) || !CanReplace(path))
            return i;
    }
    return count;
}

int StageFileSetFrom(const char* const sources[], const char* toDir, const char* const names[], int count,
                     FILETIME created[], char* path)
{
    // A placement still waiting for a run to finish it owns the staging folder.
    if (MarkerPresent(toDir)) {
        NoteCopyFailure(names[0]);
        return 0;
    }
    int failed = count;
    SetPaths paths;
    for (int i = 0; i < count && failed == count; ++i) {
        // Every place the name will take must fit before anything of the set moves.
        if (!ComposeSetPaths(paths, toDir, names[i], nullptr) || !ReadCreationTime(sources[i], &created[i]) ||
            !StageCopy(sources[i], toDir, names[i]) || !FlushStagedCopy(toDir, names[i]))
            failed = i;
    }
    if (failed == count)
        failed = FirstIrreplaceable(toDir, names, count, path);
    if (failed != count)
        DiscardAndNote(toDir, names, count, failed);
    return failed;
}

int StageFileSet(const char* fromDir, const char* toDir, const char* const names[], int count,
                 FILETIME created[], char* path)
{
    // The sources' paths side by side, as StageFileSetFrom takes them; a set is a handful of files.
    const int kMostNames = 8;
    char sourcePaths[kMostNames][PathBufferSize];
    const char* sources[kMostNames];
    for (int i = 0; i < count; ++i) {
        if (i >= kMostNames || !ComposePath(sourcePaths[i], fromDir, names[i])) {
            NoteCopyFailure(names[i]);
            return i;
        }
        sources[i] = sourcePaths[i];
    }
    return StageFileSetFrom(sources, toDir, names, count, created, path);
}

void DiscardFileSet(const char* toDir, const char* const names[], int count)
{
    DiscardStaged(toDir, names, count);
}

int PlaceFileSet(const char* toDir, const char* const names[], int count, const FILETIME created[], char* path)
{
    bool earlierStands;
    return PlaceFileSet(toDir, names, count, created, path, earlierStands);
}

int PlaceFileSet(const char* toDir, const char* const names[], int count, const FILETIME created[], char* path,
                 bool& earlierStands, const char* keepDir)
{
    earlierStands = true;
    // Asked again: the host may have opened a file since the set was staged.
    int failed = FirstIrreplaceable(toDir, names, count, path);
    if (failed == count && !WriteMarker(toDir, created, count))
        failed = 0;
    if (failed != count) {
        DiscardAndNote(toDir, names, count, failed);
        return failed;
    }
    int refused;
    failed = Settle(toDir, names, count, created, keepDir, refused);
    // Undone all the way back, or else placed (perhaps without a creation time) or waiting.
    earlierStands = failed == count && refused != count;
    if (failed == count && refused != count)
        failed = refused;
    if (failed != count)
        NoteCopyFailure(names[failed]);
    return failed;
}

int RecoverFileSet(const char* toDir, const char* const names[], int count, FILETIME created[], const char* keepDir)
{
    if (!MarkerPresent(toDir))
        return count;
    bool timed = ReadMarker(toDir, created, count);
    int refused;
    int failed = Settle(toDir, names, count, timed ? created : nullptr, keepDir, refused);
    if (failed != count)
        NoteCopyFailure(names[failed]);
    return failed;
}

bool FileSetUnfinished(const char* toDir)
{
    return MarkerPresent(toDir);
}

bool SetPathsFit(const char* toDir, const char* const names[], int count)
{
    char marker[PathBufferSize];
    SetPaths paths;
    for (int i = 0; i < count; ++i) {
        if (!ComposeSetPaths(paths, toDir, names[i], nullptr))
            return false;
    }
    return ComposeMarkerPath(marker, toDir);
}
