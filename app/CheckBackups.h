// "Check Backups": every copy of the backup folders, with their earlier backups, read on the worker
// against its checksum, and one box at the end; where damaged copies of the newest backups can be
// copied again from the host's unchanged files, the box asks, and Yes copies them on the worker.
#pragma once
#include "history/Checksums.h"

#include <cstddef>

// folders live as long as the program (folder names, as BackupToFolder takes them).
void RunCheckBackups(const char* const folders[], int folderCount);
// The box's text: all sound, or the damaged copies named (the first few, and the count); how many
// copies had no checksum; and the question whether to copy toCopyAgain of them again. True when any
// copy is damaged.
bool ComposeCheckReport(const CheckCount& count, int toCopyAgain, char* text, size_t size);
