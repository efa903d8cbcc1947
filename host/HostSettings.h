// Where the host application keeps its data, read once from its registry key.
#pragma once

// Absolute folder paths (C:\... or \\server\share...) ending in a backslash, or null when
// the host's value is absent, unusable or names no absolute folder.
extern char* homeDir;
extern char* lineageDir;
extern char* portraitDir;

void ReadHostSettings();
