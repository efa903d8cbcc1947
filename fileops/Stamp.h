// Times as names and as texts: a folder named for when it was made, a time as Explorer shows it.
#pragma once
#include <windows.h>
#include <cstddef>

const size_t StampSize = 64;
// "2026-12-19 14.02.31": the colon is no character of a file name. Sorted by name, folders named
// so are sorted by time.
void ComposeStamp(const SYSTEMTIME& time, char stamp[StampSize]);
const size_t WhenSize = 128;
// A time as Explorer shows it: the user's short date, and the time by timeFlags (GetTimeFormatA's),
// in local time.
void ComposeWhen(const FILETIME& time, DWORD timeFlags, char when[WhenSize]);
// A new folder in parent (a prefix, or "" for the current directory) named start + stamp, or
// start + stamp + " (2)" and so on when one of that name is there; prefix (a PathBuffer) receives
// its path and a backslash. False when none can be made.
bool CreateNumberedFolder(const char* parent, const char* start, const char* stamp, char* prefix);
