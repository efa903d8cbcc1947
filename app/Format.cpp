/*
 * Writes times of day in the user's locale, leaving an empty string when Windows cannot format
 * one.
 */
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
    // A failed conversion counts as another day: day is then never read, and ComposeWhen gets the
    // time as it came.
    bool sameDay = FileTimeToLocalFileTime(&time, &local) && FileTimeToSystemTime(&local, &day) &&
                   day.wYear == today.wYear && day.wMonth == today.wMonth && day.wDay == today.wDay;
    if (!sameDay)
        ComposeWhen(time, TIME_NOSECONDS, when);
    else if (!GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &day, nullptr, when, WhenSize))
        when[0] = '\0';
}
