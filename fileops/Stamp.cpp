/*
 * Turns times into text and makes folders named with such text, using the bounded helpers of
 * PathBuffer.h. ComposeStamp builds a fixed form piece by piece, ComposeWhen leaves the form to
 * the user's locale, and CreateNumberedFolder tries one name after another until one is free.
 */
#include "Stamp.h"

#include "PathBuffer.h"

// The pad goes only before a value below ten: 7 with pad "0" and after "-" appends "07-", while 12
// appends "12-".
static void AppendNumber(char* text, size_t size, int value, const char* pad, const char* after)
{
    char digits[CountTextSize];
    FormatCount(value, digits);
    AppendText(text, size, value < 10 ? pad : "", digits, after);
}

void ComposeStamp(const SYSTEMTIME& time, char stamp[StampSize])
{
    // AppendNumber looks for the end of the text already there, so the buffer must start as an
    // empty string.
    stamp[0] = '\0';
    AppendNumber(stamp, StampSize, time.wYear, "", "-");
    AppendNumber(stamp, StampSize, time.wMonth, "0", "-");
    AppendNumber(stamp, StampSize, time.wDay, "0", " ");
    AppendNumber(stamp, StampSize, time.wHour, "0", ".");
    AppendNumber(stamp, StampSize, time.wMinute, "0", ".");
    AppendNumber(stamp, StampSize, time.wSecond, "0", "");
}

// As Explorer shows a time: the user's short date and time, in local time. FileTimeToLocalFileTime,
// since SystemTimeToTzSpecificLocalTime is not on Windows 9x.
void ComposeWhen(const FILETIME& time, DWORD timeFlags, char when[WhenSize])
{
    FILETIME local;
    SYSTEMTIME parts;
    char date[WhenSize / 2] = "";
    char clock[WhenSize / 2] = "";
    if (FileTimeToLocalFileTime(&time, &local) && FileTimeToSystemTime(&local, &parts)) {
        GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &parts, nullptr, date, sizeof date);
        GetTimeFormatA(LOCALE_USER_DEFAULT, timeFlags, &parts, nullptr, clock, sizeof clock);
    }
    // If the time cannot be converted, both halves are still empty and the result is a single
    // space.
    ComposeText(when, WhenSize, date, " ", clock);
}

// Two in one second: the second folder takes " (2)", and so on.
static const int kMaxFoldersPerStamp = 99;

bool CreateNumberedFolder(const char* parent, const char* start, const char* stamp, char* prefix)
{
    char digits[CountTextSize];
    char serial[CountTextSize + 4] = "";
    char name[PathBufferSize];
    for (int tried = 1; tried <= kMaxFoldersPerStamp; ++tried) {
        // The first try has an empty serial; the second appends " (2)", and the last possible one
        // " (99)".
        if (tried > 1) {
            FormatCount(tried, digits);
            ComposeText(serial, sizeof serial, " (", digits, ")");
        }
        if (!ComposeText(name, sizeof name, start, stamp, serial) || !ComposePath(prefix, parent, name))
            return false;
        // Creating the folder is itself the test for a free name, so no other process can take the
        // name between a check and the creation.
        if (CreateDirectoryA(prefix, nullptr))
            return AppendText(prefix, PathBufferSize, "\\");
        // Another number helps only against a taken name; any other error ends the search at once.
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}
