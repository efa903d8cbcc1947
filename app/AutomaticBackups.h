// Each save backed up by itself: the watch on the main window's timer, and the menu entry that
// turns it on and off.
#pragma once
#include <windows.h>

const UINT_PTR WatchTimerId = 1;

// Reads the user's setting, checks its menu entry, tells it in the tip and, when on, starts the watch.
void StartAutomaticBackups(HMENU popupMenu);
void ToggleAutomaticBackups(HMENU popupMenu);
// One tick: the core set read and, when a save has settled and nothing else runs, backed up. A due
// save waits while other work runs or is waited for, or while the user is asked about restoring an
// automatic backup; then the tip says so.
void WatchForSaves();
// True for the automatic folders (the first place's and the second's) and every folder inside them.
bool InAutomaticFolder(const char* folder);
