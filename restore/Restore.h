// Quick restore: a backup folder's copies back into the host's folders, after the user agrees.
#pragma once

extern int restoreInProgress;  // set while the question or the error box is open

void RestoreFromFolder(const char* folder);
// The same in three parts, for a caller that copies on a thread of its own. BeginRestore asks, on
// the window's thread: the question, and on Yes the lock (its box when held) and the start sound;
// false when nothing is to be copied. CopyRestore copies, on any thread, with no box, sound or
// window; a restore is never stopped. EndRestore tells, on the window's thread: the lock
// released, the one box, the end sound.
bool BeginRestore(const char* folder);
void CopyRestore();
void EndRestore();
