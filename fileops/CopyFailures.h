// The files that could not be copied since the tally was cleared, so that an operation can tell
// the user once, at its end, instead of at every file.
#pragma once

void ClearCopyFailures();
void NoteCopyFailure(const char* name);
int CopyFailureCount();
const char* FirstCopyFailure();  // "" while none failed
