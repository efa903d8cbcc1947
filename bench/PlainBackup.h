// The yardstick of the benchmark: the platform calls a quick backup makes, in the same order,
// with nothing of the program's own around them.
#pragma once

// Backs up the host folders read by ReadHostSettings into folder; the number of files copied,
// or -1 when a path did not fit, a copy failed or a walk ended on an error.
int PlainBackup(const char* folder);
