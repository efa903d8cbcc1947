// Where the host application keeps its data, read once from its registry key.
#pragma once

// Folder paths ending in a backslash, or null when the host's value is absent or unusable.
extern char* homeDir;
extern char* lineageDir;
extern char* portraitDir;

void ReadHostSettings();
