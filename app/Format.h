// How the tray writes what it tells: the time of day, when a backup's data was saved (counts and
// sizes are written by fileops/PathBuffer's FormatGroupedCount and FormatBytes, as every box writes
// them).
#pragma once
#include "fileops/Stamp.h"

#include <windows.h>
#include <cstddef>

const size_t ClockSize = 64;
// Now, as the taskbar's clock shows it, without seconds.
void ComposeClock(char clock[ClockSize]);
// The time alone on its own day, else with its date.
void ComposeShortWhen(const FILETIME& time, char when[WhenSize]);
