/*
 * Reports each folder as no generation and lists no backups.
 */
#include "History.h"

bool BackupFolderOfGeneration(const char*, char* prefix)
{
    prefix[0] = '\0';
    return false;
}

int ListBackups(const char*, ListedBackup[], int)
{
    return 0;
}
