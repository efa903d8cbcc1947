// What a quick backup copies, where it lands in the backup folder, and how the user hears of it.
#pragma once
#include "fileops/FileCopy.h"

#include <windows.h>

extern const char AppTitle[];

const int CoreFileCount = 4;
extern const char* const CoreFiles[CoreFileCount];

extern const char kPicturePattern[];         // in portraitDir
extern const char kLineagePattern[];         // in lineageDir
extern const char kAlbumPattern[];           // in homeDir
extern const char kPictureSubfolder[];       // in the backup folder
extern const char kLineageSubfolder[];
extern const char kPictureRestorePattern[];
extern const char kLineageRestorePattern[];

int StartsWithDigit(WIN32_FIND_DATAA entry);

// Four attribute reads of the core set, or of a backup folder's copies of it: what a save changes.
struct CoreSetStamp {
    bool whole;  // all four core files are there
    DWORD sizeHigh[CoreFileCount];
    DWORD sizeLow[CoreFileCount];
    FILETIME lastWrite[CoreFileCount];
};
// folder is a prefix, or null (then the stamp is not whole).
void ReadCoreSetStamp(const char* folder, CoreSetStamp& stamp);
// Exactly the same reading: a save in between changes a size or a time.
bool SameCoreSetStamp(const CoreSetStamp& a, const CoreSetStamp& b);

// The user hears and sees the operations only through these; tests replace them.
extern BOOL(WINAPI* messageBeep)(UINT type);
extern int(WINAPI* messageBox)(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

const int CountTextSize = 12;  // an int's digits, a sign and the NUL
void FormatCount(int count, char text[CountTextSize]);

const size_t StampSize = 64;
// "2026-12-19 14.02.31": the colon is no character of a file name. Sorted by name, folders named
// so are sorted by time.
void ComposeStamp(const SYSTEMTIME& time, char stamp[StampSize]);
const size_t WhenSize = 128;
// A time as Explorer shows it: the user's short date, and the time by timeFlags (GetTimeFormatA's),
// in local time.
void ComposeWhen(const FILETIME& time, DWORD timeFlags, char when[WhenSize]);
// A new folder in parent (a prefix, or "" for the current directory) named start + stamp, or
// start + stamp + " (2)" and so on when one of that name is there; prefix (a PathBuffer) receives
// its path and a backslash. False when none can be made.
bool CreateNumberedFolder(const char* parent, const char* start, const char* stamp, char* prefix);

const UINT OperationSound = 100;  // at the start and the end of every copying operation
// Once, at the end of an operation: the stop sound and one box naming the core file that failed,
// if one did, or else the first file that failed, and how many others did. Silent when none did.
void ReportCopyFailures(const char* failedCoreFile);
// The same, for a restore that changed nothing because what it would replace could not be kept:
// the box names the first file that failed and says that nothing was restored.
void ReportNothingRestored();
// The same, for a restore from an earlier backup whose chain is broken: the box names the backup
// (a generation's folder) and the first file or folder it needs that is not there as it was.
void ReportBrokenChain(const char* backup, const char* missing);
