// Each save backed up by itself: the watch on the main window's timer, what the tip tells of it, the
// menu entry that turns it on and off, and the submenu of the newest automatic backups.
#pragma once
#include "TrayIcon.h"
#include "fileops/PathBuffer.h"
#include "history/Room.h"

#include <windows.h>

const UINT_PTR WatchTimerId = 1;
extern const char EarlierAutomaticFolder[];  // the root of the chooser of the earlier ones

// Reads the user's setting, checks its menu entry, tells it in the tip and, when on, starts the watch.
void StartAutomaticBackups(HWND window, HMENU popupMenu, TrayIcon& trayIcon);
void ToggleAutomaticBackups(HWND window, HMENU popupMenu, TrayIcon& trayIcon);
// One tick: the core set read and, when a save has settled and nothing else runs, backed up. A due
// save waits while another operation copies, or while the user is asked about restoring an
// automatic backup; then the tip says so.
void WatchForSaves(TrayIcon& trayIcon, bool copying, bool askingAboutAutomatic);
// That question or chooser has closed: the tip no longer says that a save waits for it.
void NoteQuestionClosed(TrayIcon& trayIcon);
// True for the automatic folder and every folder inside it.
bool InAutomaticFolder(const char* folder);
// The submenu's entries, listed as it opens.
void FillAutomaticMenu(HMENU menu);
// Its first line: "57 automatic backups, 1.2 GB, 38 GB free"; without freeBytes, no free part.
void ComposeHistoryLine(const HistorySize& history, const ULONGLONG* freeBytes, char* line, size_t size);
// The backup of the k-th entry: the one the submenu showed, for a choice made in it, or else the
// k-th newest now. False when there is none.
bool AutomaticBackupFolder(int k, bool chosenInMenu, char folder[PathBufferSize]);
