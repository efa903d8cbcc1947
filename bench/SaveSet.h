// The save set that the bench's passes run against: S or X under the root that scripts/bench laid
// out, each with its host folders and, in its run\ folder, the backup folder.
#pragma once
#include "Walk.h"

const int kSetCount = 2;
const char* const kSets[kSetCount] = {"S", "X"};
const int kSetS = 0;
const int kSetX = 1;
const char kBackupFolder[] = "AUTOSAVE";  // in the current directory, root\<set>\run
const char kBackupPrefix[] = "AUTOSAVE\\";
const char kSecondCopyFolder[] = "second copy";  // beside it: a second copy of its backups

extern int setFiles;  // the files a yardstick left in place from the current set, once one has run

// The host's key pointed at root\<set>\, read as the program reads it, and root\<set>\run as the
// current directory, where the backup folder already is.
bool UseSet(const char* root, const char* set);
// The path of the backup folder's copy of the picture name ("" for the folder itself, as a prefix).
bool PictureCopy(Path& path, const char* name);
