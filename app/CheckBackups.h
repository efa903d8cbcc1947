// "Check Backups": every copy of the backup folders, with their earlier backups, read on the worker
// against its checksum, and one box at the end.
#pragma once
#include "history/Checksums.h"

#include <cstddef>

// folders live as long as the program (folder names, as BackupToFolder takes them).
void RunCheckBackups(const char* const folders[], int folderCount);
// The box's text: all sound, or the damaged copies named (the first few, and the count); and how
// many copies had no checksum. True when any copy is damaged.
bool ComposeCheckReport(const CheckCount& count, char* text, size_t size);
