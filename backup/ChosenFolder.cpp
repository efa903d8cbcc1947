#include "ChosenFolder.h"

#include "BackupSet.h"
#include "fileops/FileSet.h"
#include "fileops/FolderName.h"
#include "fileops/PathBuffer.h"
#include "fileops/Staging.h"
#include "host/HostSettings.h"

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
static const char kFolderReasonSeparator[] = "\n\n";
static const size_t kLongestReason =
    std::max({sizeof kNoPathText, sizeof kTooLongText, sizeof kHostFolderText, sizeof kHostSubfolderText});

// The deepest paths composed inside the folder: the core set's in the staging folder, and a
// picture or lineage file staged in its subfolder (a pattern is as long as the names it matches).
static bool LayoutFits(const char* folder, char* prefix, char* path)
{
    if (!ComposePath(prefix, folder, "\\") || !SetPathsFit(prefix, CoreFiles, CoreFileCount))
        return false;
    char subfolder[PathBufferSize];
    return ComposePath(subfolder, prefix, kPictureSubfolder) &&
           ComposePath(path, subfolder, StagingFolder, kPicturePattern) &&
           ComposePath(subfolder, prefix, kLineageSubfolder) &&
           ComposePath(path, subfolder, StagingFolder, kLineagePattern);
}

static bool WithinHostFolder(const char* folder)
{
    for (const char* hostDir : {homeDir, portraitDir, lineageDir}) {
        if (hostDir && FolderIsWithin(folder, hostDir))
            return true;
    }
    return false;
}

const char* RefusalOfFolder(const char* folder)
{
    if (!folder[0])
        return kNoPathText;
    char prefix[PathBufferSize];
    char path[PathBufferSize];
    if (!LayoutFits(folder, prefix, path))
        return kTooLongText;
    if (WithinHostFolder(prefix))
        return kHostFolderText;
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
    messageBeep(MB_ICONHAND);
    messageBox(GetActiveWindow(), text, AppTitle, MB_ICONHAND);
}
