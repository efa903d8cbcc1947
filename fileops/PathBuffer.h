// Bounded path texts: every path of the program is composed here.
#pragma once
#include <windows.h>
#include <cstddef>

const size_t PathBufferSize = MAX_PATH;  // 259 characters and the NUL
const int WorkBufferCount = 3;

// Heap buffers of PathBufferSize bytes; all or none are taken.
bool TakePathBuffers(char* buffers[WorkBufferCount]);
void ReleasePathBuffers(char* buffers[WorkBufferCount]);

// out = first + second + third, or "" and false when a part is null or the result would not fit
// in size bytes (PathBufferSize for a path).
bool ComposeText(char* out, size_t size, const char* first, const char* second, const char* third = "");
// The parts after what out already holds; out as it was and false when they would not fit.
bool AppendText(char* out, size_t size, const char* first, const char* second = "", const char* third = "");
// The same for a path; on false the thread's last error says why (ERROR_PATH_NOT_FOUND for a null
// part, ERROR_FILENAME_EXCED_RANGE for a path too long).
bool ComposePath(char* out, const char* first, const char* second, const char* third = "");

const int CountTextSize = 12;  // an int's digits, a sign and the NUL
// The decimal digits of count (0 for a negative one).
void FormatCount(int count, char text[CountTextSize]);
const int GroupedCountSize = 16;  // a count's digits with their separators
// A count as every text shows it to the user: 20004 as "20,004".
void FormatGroupedCount(int count, char text[GroupedCountSize]);
const size_t SizeTextSize = 16;
// Bytes as a user reads them, to the nearest tenth: "950 KB", "38 MB", "1.2 GB" (a decimal below
// 10 units).
void FormatBytes(ULONGLONG bytes, char text[SizeTextSize]);

// Replaceable so that tests can make an allocation fail.
extern void* (*allocatePathBuffer)(size_t size);
