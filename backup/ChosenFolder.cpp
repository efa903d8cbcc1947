#include "ChosenFolder.h"

#include "fileops/FileSet.h"
#include "fileops/FolderName.h"
#include "fileops/PathBuffer.h"
#include "fileops/Staging.h"
#include "history/BackupFolder.h"
#include "history/Layout.h"
#include "host/HostFiles.h"
#include "host/HostSettings.h"
#include "operation/Feedback.h"

#include <algorithm>
#include <initializer_list>

static const char kNoPathText[] = "The place chosen is not a folder on a disk. Choose a folder.";
static const char kTooLongText[] =
    "Its path is too long for the files of a backup. Choose a folder with a shorter path.";
static const char kHostFolderText[] =
    "It is one of Quorvane's own folders or lies inside one, so Quorvane's files would be copied onto "
    "themselves. Choose a folder outside Quorvane's folders.";
static const char kHostSubfolderText[] =
    "Its Portraits or Lineage folder is one of Quorvane's own folders or lies inside one, so Quorvane's "
    "files would be copied onto themselves. Choose a folder outside Quorvane's folders.";
static const char kEarlierBackupsText[] =
    "It is where a backup folder keeps its earlier backups, or lies inside it: a backup written there "
    "would spoil them. Choose another folder.";
static const char kFolderReasonSeparator[] = "\n\n";
static const size_t kLongestReason =
    std::max({sizeof kNoPathText, sizeof kTooLongText, sizeof kHostFolderText, sizeof kHostSubfolderText,
              sizeof kEarlierBackupsText});

// The longest name that a generation of earlier backups takes: the 99th of one second.
static const char kLongestGenerationName[] = "YYYY-MM-DD HH.MM.SS (99)\\";

// The deepest paths composed inside the folder: the core set's in the staging folder, a picture or
// lineage file staged in its subfolder (a pattern is as long as the names it matches), and the
// files of its longest generation name.
static bool LayoutFits(const char* folder, char* prefix, char* path)
{
    if (!ComposePath(prefix, folder, "\\") || !SetPathsFit(prefix, CoreFiles, CoreFileCount))
        return false;
    char subfolder[PathBufferSize];
    if (!ComposePath(subfolder, prefix, kPictureSubfolder) ||
        !ComposePath(path, subfolder, StagingFolder, kPicturePattern) ||
        !ComposePath(subfolder, prefix, kLineageSubfolder) ||
        !ComposePath(path, subfolder, StagingFolder, kLineagePattern))
        return false;
    char generation[PathBufferSize];
    if (!ComposePath(generation, prefix, kEarlierBackupsFolder, kLongestGenerationName))
        return false;
    for (const char* name : HistoryFiles) {
        if (!ComposePath(path, generation, name))
            return false;
    }
    return ComposePath(path, generation, kPictureSubfolder, kPicturePattern) &&
           ComposePath(path, generation, kLineageSubfolder, kLineagePattern);
}

// The folder or one of the folders it lies in is a backup folder's "Earlier backups".
static bool WithinEarlierBackups(const char* folder, char* path)
{
    char backupPrefix[PathBufferSize];
    DWORD length = GetFullPathNameA(folder, PathBufferSize, path, nullptr);
    if (length == 0 || length >= PathBufferSize)
        return false;
    // Each folder from the chosen one up, to just below the drive's root.
    for (size_t end = length; end > 0 && path[end - 1] != ':'; --end) {
        if (path[end] != '\\' && path[end] != '\0')
            continue;
        path[end] = '\0';
        if (IsEarlierBackupsFolder(path, backupPrefix))
            return true;
    }
    return false;
}

static bool WithinHostFolder(const char* folder)
{
    for (const char* hostDir : {homeDir, portraitDir, lineageDir}) {
        if (hostDir && FolderIsWithin(folder, hostDir))
            return true;
    }
    return false;
}

const char* RefusalOfFolder(const char* folder, FolderUse use)
{
    if (!folder[0])
        return kNoPathText;
    char prefix[PathBufferSize];
    char path[PathBufferSize];
    if (!LayoutFits(folder, prefix, path))
        return kTooLongText;
    if (WithinHostFolder(prefix))
        return kHostFolderText;
    if (use == kBackUpInto && WithinEarlierBackups(folder, path))
        return kEarlierBackupsText;
    for (const char* subfolder : {kPictureSubfolder, kLineageSubfolder}) {
        if (!ComposePath(path, prefix, subfolder))
            return kTooLongText;
        if (WithinHostFolder(path))
            return kHostSubfolderText;
    }
    return nullptr;
}

void ReportRefusedFolder(const char* folder, const char* reason)
{
    char text[PathBufferSize + sizeof kFolderReasonSeparator + kLongestReason];
    if (folder[0])
        ComposeText(text, sizeof text, folder, kFolderReasonSeparator, reason);
    else
        ComposeText(text, sizeof text, reason, "");
    ShowStop(text);
}
