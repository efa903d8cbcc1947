// The failed files of the operation whose tally this thread has bound (Tally.h).
#pragma once
#include "Tally.h"

void ClearCopyFailures();
// Notes the thread's last-error code too, for the first failure, and whether the disk was full.
void NoteCopyFailure(const char* name);
int CopyFailureCount();
const char* FirstCopyFailure();  // "" while none failed
unsigned long FirstCopyFailureError();  // the system's code for it, or 0
