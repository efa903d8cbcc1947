// The submenu of the newest automatic backups, filled each time it opens.
#pragma once
#include "fileops/PathBuffer.h"
#include "history/Room.h"

#include <windows.h>

// Every entry set whole: the history's size first, then the backups newest first (with none, one
// grayed entry says so), and "Earlier Ones..."; the entries that restore are grayed while work runs.
void FillAutomaticMenu(HMENU menu, bool workRuns);
// Its first line: "57 automatic backups, 1.2 GB, 38 GB free"; without freeBytes, no free part.
void ComposeHistoryLine(const HistorySize& history, const ULONGLONG* freeBytes, char* line, size_t size);
// The automatic folder the submenu lists: the first place's, or the second place's while the
// first holds no backup (its disk replaced, its folder deleted). The chooser of "Earlier Ones..."
// is rooted at its earlier backups.
void ListedAutomaticFolder(char folder[PathBufferSize]);
// The backup of the k-th entry: the one the submenu showed, for a choice made in it, or else the
// k-th newest now. False when there is none.
bool AutomaticBackupFolder(int k, bool chosenInMenu, char folder[PathBufferSize]);
