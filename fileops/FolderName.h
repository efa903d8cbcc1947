// Folders compared as the file system names them, not as texts: case, a trailing backslash,
// forward slashes, "." and "..", and an 8.3 short name all reach the same folder.
#pragma once

// True when both can be named and folder is container or lies inside it.
bool FolderIsWithin(const char* folder, const char* container);
