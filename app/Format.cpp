#include "Format.h"

#include "fileops/PathBuffer.h"


void ComposeClock(char clock[ClockSize])
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    if (!GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &now, nullptr, clock, ClockSize))
        clock[0] = '\0';
}

void ComposeShortWhen(const FILETIME& time, char when[WhenSize])
{
    FILETIME local;
    SYSTEMTIME day, today;
    GetLocalTime(&today);
    bool sameDay = FileTimeToLocalFileTime(&time, &local) && FileTimeToSystemTime(&local, &day) &&
                   day.wYear == today.wYear && day.wMonth == today.wMonth && day.wDay == today.wDay;
    if (!sameDay)
        ComposeWhen(time, TIME_NOSECONDS, when);
    else if (!GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &day, nullptr, when, WhenSize))
        when[0] = '\0';
}

void FormatBytes(ULONGLONG bytes, char text[SizeTextSize])
{
    static const char* const kUnits[] = {" KB", " MB", " GB", " TB"};
    const int unitCount = sizeof kUnits / sizeof kUnits[0];
    ULONGLONG unitBytes = 1024;
    int unit = 0;
    while (unit + 1 < unitCount && bytes >= 1024 * unitBytes) {
        unitBytes *= 1024;
        ++unit;
    }
    ULONGLONG tenths = (bytes * 10 + unitBytes / 2) / unitBytes;
    char whole[CountTextSize], tenth[CountTextSize];
    FormatCount(static_cast<int>(tenths / 10), whole);
    FormatCount(static_cast<int>(tenths % 10), tenth);
    if (tenths < 100 && tenths % 10)
        ComposeText(text, SizeTextSize, whole, ".", tenth);
    else
        ComposeText(text, SizeTextSize, whole, "");
    AppendText(text, SizeTextSize, kUnits[unit]);
}
