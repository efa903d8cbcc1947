// A set of files that replaces its earlier copies together: all old or all new at every moment,
// through refused renames, a killed process and a power cut.
#pragma once
#include <windows.h>

// Stages each of names from fromDir beside its place in toDir (null when absent), flushes it, and
// checks that none of the earlier copies is held open. PlaceFileSet then puts the staged set in
// place. Each returns the index of the first name that failed, after noting it and leaving the
// earlier set whole with nothing staged (unless even undoing was refused: then the placement
// waits for RecoverFileSet), or count. created receives, then gives, the sources' creation times;
// path is a PathBuffer to work in.
int StageFileSet(const char* fromDir, const char* toDir, const char* const names[], int count,
                 FILETIME created[], char* path);
// The same, each name from a source path of its own (sources[i] for names[i]).
int StageFileSetFrom(const char* const sources[], const char* toDir, const char* const names[], int count,
                     FILETIME created[], char* path);
// A staged set that will not be placed goes.
void DiscardFileSet(const char* toDir, const char* const names[], int count);
int PlaceFileSet(const char* toDir, const char* const names[], int count, const FILETIME created[], char* path);
// The same; earlierStands receives whether the earlier set is still in place, whole and as it was.
// With keepDir (a prefix on the same volume), the earlier copies move there under their own names
// instead of being deleted, but for those that their new copies repeat (SameFile.h).
int PlaceFileSet(const char* toDir, const char* const names[], int count, const FILETIME created[], char* path,
                 bool& earlierStands, const char* keepDir = nullptr);

// Finishes or undoes a placement in toDir that an ended run left half done, with the keepDir that
// the placement was given. Returns the index of a name whose rename is refused even so, after
// noting it (the placement then waits for the next run), or count. created is room for count times.
int RecoverFileSet(const char* toDir, const char* const names[], int count, FILETIME created[],
                   const char* keepDir = nullptr);

// True while a placement in toDir waits for a run to finish it.
bool FileSetUnfinished(const char* toDir);

// True when every path that staging and placing names in toDir composes fits, the marker's too.
bool SetPathsFit(const char* toDir, const char* const names[], int count);
