/*
 * Decides what a folder is from the spelling of its path and from what lies beside it.
 * SplitFullPath takes the path apart, LongNameOf settles the last name, and IsEarlierBackupsFolder
 * accepts it only below a folder with a backup or its time file. GenerationOf goes one level
 * further up by handing its parent to IsEarlierBackupsFolder. No state is kept between calls.
 */
#include "BackupFolder.h"

#include "Chain.h"
#include "Layout.h"
#include "fileops/FileCopy.h"
#include "fileops/FolderWalk.h"
#include "fileops/PathBuffer.h"
#include "fileops/Staging.h"
#include "host/HostFiles.h"

#include <cstring>

// The folder's own name as the file system spells it (an 8.3 name or another case gives the long
// one); as written when it is not there.
static bool LongNameOf(const char* folder, const char* written, char name[PathBufferSize])
{
    WIN32_FIND_DATAA entry;
    return ComposePath(name, FindEntry(folder, entry) ? entry.cFileName : written, "");
}

// folder's full path without a trailing backslash, its parent as a prefix, and its own name.
static bool SplitFullPath(const char* folder, char* full, char* parent, char* name)
{
    // When the buffer is too small, the length returned is the size needed, so a value of
    // PathBufferSize or more means full was not filled.
    DWORD length = GetFullPathNameA(folder, PathBufferSize, full, nullptr);
    if (length == 0 || length >= PathBufferSize)
        return false;
    // GenerationOf passes on a parent that still ends in a backslash; left there, it would hide
    // the folder's own name from SplitPath.
    while (length > 0 && full[length - 1] == '\\')
        full[--length] = '\0';
    return SplitPath(full, parent, name) && name[0] && parent[0];
}

// ReadBackupTime needs every core copy; the time file's mere presence also counts, so the history
// is still recognised when a core copy is missing.
static bool HoldsBackupOrHistory(const char* prefix)
{
    FILETIME taken;
    char path[PathBufferSize];
    return ReadBackupTime(prefix, taken) ||
           (ComposePath(path, prefix, kBackupTimeName) && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES);
}

bool IsEarlierBackupsFolder(const char* folder, char* backupPrefix)
{
    backupPrefix[0] = '\0';
    char full[PathBufferSize];
    char parent[PathBufferSize];
    char name[PathBufferSize];
    char longName[PathBufferSize];
    char own[PathBufferSize];
    // The folder's name as the history spells it, without its backslash.
    if (!SplitFullPath(folder, full, parent, name) || !LongNameOf(full, name, longName) ||
        !ComposeText(own, sizeof own, kEarlierBackupsFolder, ""))
        return false;
    own[std::strlen(own) - 1] = '\0';
    if (lstrcmpiA(longName, own) != 0 || !HoldsBackupOrHistory(parent))
        return false;
    return ComposePath(backupPrefix, parent, "");
}

bool GenerationOf(const char* folder, char* backupPrefix, char* generation)
{
    char full[PathBufferSize];
    char parent[PathBufferSize];
    char name[PathBufferSize];
    char longName[PathBufferSize];
    return SplitFullPath(folder, full, parent, name) && IsEarlierBackupsFolder(parent, backupPrefix) &&
           LongNameOf(full, name, longName) &&
           ComposePath(generation, backupPrefix, kEarlierBackupsFolder, longName) &&
           AppendText(generation, PathBufferSize, "\\");
}

bool BackupFolderOfGeneration(const char* folder, char* prefix)
{
    char generation[PathBufferSize];
    if (GenerationOf(folder, prefix, generation))
        return true;
    // GenerationOf may have filled prefix before a later step failed.
    prefix[0] = '\0';
    return false;
}

bool HoldsBackup(const char* folder)
{
    char path[PathBufferSize];
    const char* const signs[] = {CoreFiles[0], CoreFiles[1], CoreFiles[2], CoreFiles[3], kRecordName,
                                 kBackupTimeName, kEarlierBackupsFolder, StagingFolder};
    // The list above names the core files by index, so a fifth would go untested without this.
    static_assert(CoreFileCount == 4, "every core file is a sign of a backup");
    for (const char* name : signs) {
        if (ComposePath(path, folder, "\\", name) && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
            return true;
    }
    return false;
}
