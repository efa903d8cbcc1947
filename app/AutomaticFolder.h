// Where backups go in the current directory: Quick Backup's AUTOSAVE, and beside it, never in it
// (that one is the user's own), the automatic backups.
#pragma once

inline constexpr char QuickBackupFolder[] = "AUTOSAVE";
inline constexpr char AutomaticFolder[] = "Automatic backups";
inline constexpr char AutomaticPrefix[] = "Automatic backups\\";  // the same with its backslash
inline constexpr char EarlierBackupsSubfolder[] = "\\Earlier backups";  // the chooser's root, in an automatic folder
