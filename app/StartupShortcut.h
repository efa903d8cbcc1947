// "Start With Windows": the shortcut Hollowkeep.lnk in the user's Startup folder, which starts this
// exe in the current directory, so that the copy Windows starts backs up where this one does.
#pragma once

// True when the Startup folder holds the shortcut and it starts this exe in the current directory.
bool StartsWithWindows();
// The menu command, decided by what is on disk now: our shortcut is removed; otherwise it is made,
// after a question that names where one of that name points. A failure is one box.
void ToggleStartWithWindows();
