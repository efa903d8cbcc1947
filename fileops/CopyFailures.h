// The files that could not be copied since the tally was cleared, so that an operation can tell
// the user once, at its end, instead of at every file.
#pragma once

void ClearCopyFailures();
// Notes the thread's last-error code too, for the first failure.
void NoteCopyFailure(const char* name);
int CopyFailureCount();
const char* FirstCopyFailure();  // "" while none failed
unsigned long FirstCopyFailureError();  // the system's code for it, or 0
