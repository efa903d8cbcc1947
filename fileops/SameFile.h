// The one rule of "the same file", for a copy against its source and for two copies: the same size,
// and each time of the copy equal to its source's within what the volume that holds the copy keeps.
// NTFS keeps 100 ns; FAT keeps last-write times to 2 s and creation times to 10 ms, many network
// shares keep whole seconds, and none of them says so (under Wine every drive calls itself NTFS).
// So the copy's times tell it themselves: every copy is given its source's times, and a copy's time
// that falls on a whole step of 2 s, 1 s or 10 ms may have been rounded to it. A time of the copy is
// the same as its source's when it lies less than that step from it; one that falls on no step must
// be equal. A change by 2 s or more is always seen, and so is any change of a copy's source on NTFS
// whose copy is on NTFS too: a source rewritten at a whole second does not make its copy rounded.
#pragma once
#include <windows.h>

// What the rule compares of a file, as the file system reports it.
struct SizeAndTimes {
    DWORD sizeHigh;
    DWORD sizeLow;
    FILETIME lastWrite;
    FILETIME created;
};
SizeAndTimes SizeAndTimesOf(const WIN32_FIND_DATAA& entry);
SizeAndTimes SizeAndTimesOf(const WIN32_FILE_ATTRIBUTE_DATA& data);

// Of two copies, either is the copy.
bool SameFileTime(const FILETIME& copy, const FILETIME& source);
bool SameFile(const SizeAndTimes& copy, const SizeAndTimes& source);
