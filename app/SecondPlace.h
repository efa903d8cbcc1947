// A second place for the automatic backups: a folder the user chose on another disk or a stick,
// whose own "Automatic backups" is brought up to date from the first place's newest automatic
// backup (its copies, not the host's files) whenever the folder is there.
#pragma once
#include "fileops/PathBuffer.h"

#include <windows.h>

const UINT_PTR SecondPlaceTimerId = 3;

// At the start: the setting read, its entry checked, and a look at the second place soon after.
void StartSecondPlace(HMENU popupMenu);
// "Second Place...": a place chosen, another one, or none any more.
void ChooseSecondPlace(HMENU popupMenu);
// About once a minute: a backup into the second place when it is there, behind the first, and
// nothing else runs or is asked about an automatic backup. One the user stopped waits for the next
// automatic backup's end.
void BringSecondPlaceUpToDate();
void AfterAutomaticBackup();
// The second place's "Automatic backups"; false when no second place is chosen.
bool SecondAutomaticFolder(char folder[PathBufferSize]);
// Why folder cannot be the second place, or null when it can.
const char* RefusalOfSecondPlace(const char* folder);
