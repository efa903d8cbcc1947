// How the tray writes what it tells: the time of day, when a backup's data was saved, sizes (counts
// are written by fileops/PathBuffer's FormatGroupedCount, as every box writes them).
#pragma once
#include "fileops/Stamp.h"

#include <windows.h>
#include <cstddef>

const size_t ClockSize = 64;
// Now, as the taskbar's clock shows it, without seconds.
void ComposeClock(char clock[ClockSize]);
// The time alone on its own day, else with its date.
void ComposeShortWhen(const FILETIME& time, char when[WhenSize]);
const size_t SizeTextSize = 16;
// Bytes as a user reads them, to the nearest tenth: "950 KB", "38 MB", "1.2 GB" (a decimal below
// 10 units).
void FormatBytes(ULONGLONG bytes, char text[SizeTextSize]);
