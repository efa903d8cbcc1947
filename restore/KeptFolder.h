// What a restore replaces is kept first, in a new folder of the current directory laid out as a
// backup folder, so that a restore from that folder puts the host back. It is marked unfinished
// until everything is in it, so that no folder that looks like a way back holds only part of one.
#pragma once

extern const char kKeptFolderName[];  // what the question calls such a folder

// A new folder named for the local date and time, never an earlier one, with its subfolders and
// the marker; prefix (a PathBuffer) receives its name and a backslash.
bool MakeKeptFolder(char* prefix);
// Takes the marker away once everything is kept.
bool FinishKeptFolder(const char* prefix);
// Deletes only what the layout holds (its files, those of its subfolders, staging folders), then
// the folders, which go only if nothing else is in them.
void RemoveKeptFolder(const char* prefix);
// Every kept folder that an ended restore left unfinished.
void RemoveUnfinishedKeptFolders();
