// Where automatic backups go: beside AUTOSAVE, never into it, since that one is the user's own.
#pragma once

inline constexpr char AutomaticFolder[] = "Automatic backups";
inline constexpr char AutomaticPrefix[] = "Automatic backups\\";  // the same with its backslash
inline constexpr char EarlierAutomaticFolder[] = "Automatic backups\\Earlier backups";  // the chooser's root
