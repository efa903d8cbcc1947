// The shell's folder chooser, opened at the current directory.
#pragma once

// Runs the chooser with title as its line of text. On OK, true and the chosen folder's path in
// path (PathBufferSize bytes), or "" for a place with no file-system path; on Cancel, false.
bool ChooseFolder(const char* title, char* path);
// True from the moment ChooseFolder opens the chooser until it returns.
bool FolderChooserOpen();
// Cancels an open chooser: ChooseFolder then returns false.
void CancelFolderChooser();
