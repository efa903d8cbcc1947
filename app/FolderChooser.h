// The shell's folder chooser, opened at a start folder.
#pragma once

// Runs the chooser with title as its line of text, at startFolder (a relative one within the
// current directory), or at the current directory when that is null or not there. On OK, true and
// the chosen folder's path in path (PathBufferSize bytes), or "" for a place with no file-system
// path; on Cancel, false.
bool ChooseFolder(const char* title, const char* startFolder, char* path);
// True from the moment ChooseFolder opens the chooser until it returns.
bool FolderChooserOpen();
// Cancels an open chooser: ChooseFolder then returns false.
void CancelFolderChooser();
