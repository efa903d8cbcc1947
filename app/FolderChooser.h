// The shell's folder chooser, opened at a start folder or rooted at one.
#pragma once
#include "backup/ChosenFolder.h"

// Runs the chooser with title as its line of text. A folder to restore from is chosen among what is
// there: no "Make New Folder". With a root folder (a relative one within the current directory,
// when it is there) the chooser shows only that folder's subfolders and takes only one of them;
// without one it shows the whole shell and opens at the current directory. On OK, true and the
// chosen folder's path in path (PathBufferSize bytes), or "" for a place with no file-system path;
// on Cancel, false.
bool ChooseFolder(const char* title, const char* rootFolder, FolderUse use, char* path);
// True from the moment ChooseFolder opens the chooser until it returns.
bool FolderChooserOpen();
// Cancels an open chooser: ChooseFolder then returns false.
void CancelFolderChooser();
