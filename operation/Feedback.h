// How the user hears and sees an operation: its sounds, and the one box that tells its failures.
#pragma once
#include "fileops/Tally.h"

#include <windows.h>

extern const char AppTitle[];  // the caption of every box, the tooltip, the window class

// The user hears and sees the operations only through these; tests replace them.
extern BOOL(WINAPI* messageBeep)(UINT type);
extern int(WINAPI* messageBox)(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// The stop sound and one box with the stop icon: how every failure is told.
void ShowStop(const char* text);

const UINT OperationSound = 100;  // at the start and the end of every copying operation
// Once, at the end of an operation: the stop sound and one box naming the core file that failed,
// if one did, or else the first file that failed, how many others did, and the reason of the first
// failure (ComposeFailureReason). Silent when none did.
void ReportCopyFailures(const Tally& tally, const char* failedCoreFile);
// The same, for a restore that changed nothing because what it would replace could not be kept:
// the box names the first file that failed, its reason, and says that nothing was restored.
void ReportNothingRestored(const Tally& tally);
// The same, for a restore from an earlier backup whose chain is broken: the box names the backup
// (a generation's folder) and the first file or folder it needs that is not there as it was.
void ReportBrokenChain(const char* backup, const char* missing);
// The same, for a restore that found copies damaged (their checksums fail) before it changed
// anything: the box names the first by its name and folder, and how many more there are.
void ReportDamagedCopies(const char* name, const char* folder, int count);
// The same, for a restore from a folder that holds no backup at all: the box names the folder.
void ReportNoBackup(const char* folder);
// The same, for a backup whose folder cannot be made: the box names the folder and says why.
void ReportFolderNotMade(const Tally& tally);
// The same, for a backup that did not fit on the disk of its folder (a full path) beside what is
// kept free there, so that nothing was copied: the box says what it needs, what is kept free and
// what is free.
void ReportNoRoom(const char* folder, ULONGLONG need, ULONGLONG keptFree, ULONGLONG freeBytes);
// The same, for a backup that the disk of its folder filled while it copied: it was undone whole.
void ReportDiskFull(const char* folder);

// Why a file or folder failed, as the user can act on it and as the box, the tip and the balloon
// all say it: "folder not writable", "disk full", "a file in use", "a file missing", "a path too
// long", "out of memory", "a damaged copy", "not a folder", or "error <code>". Short enough for the
// tip's smallest record.
const size_t FailureReasonSize = 24;
void ComposeFailureReason(DWORD error, char reason[FailureReasonSize]);
