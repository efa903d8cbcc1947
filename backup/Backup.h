// Quick backup: the backup set into a folder of the current directory.
#pragma once

extern int backupInProgress;  // guards against a second backup from inside the error box

void BackupToFolder(const char* folder);
