// Whether a folder the user chose can hold a backup or give one back: none of the host's own
// folders, for a backup none of a backup folder's earlier backups, and short enough for every path
// that the backup's layout composes inside it.
#pragma once

enum FolderUse {
    kBackUpInto,
    kRestoreFrom,  // an earlier backup of a backup folder may be chosen too
};

// Why folder cannot take part in a backup or a restore, or null when it can. An empty folder
// stands for a place with no file-system path.
const char* RefusalOfFolder(const char* folder, FolderUse use);
// The stop sound and one box that names the folder and says why.
void ReportRefusedFolder(const char* folder, const char* reason);
