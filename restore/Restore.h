// Quick restore: a backup folder's copies back into the host's folders, after the user agrees.
#pragma once

extern int restoreInProgress;  // set while the question or the error box is open

void RestoreFromFolder(const char* folder);
