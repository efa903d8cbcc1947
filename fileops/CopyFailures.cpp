/*
 * Counts every failed copy since the last clear, but keeps the name and system error of the first
 * alone.
 */
#include "CopyFailures.h"

#include "PathBuffer.h"

static char firstFailure[PathBufferSize];  // the name of the first file that failed
static int failureCount = 0;
static DWORD firstFailureError = 0;

void ClearCopyFailures()
{
    firstFailure[0] = '\0';
    failureCount = 0;
    firstFailureError = 0;
}

void NoteCopyFailure(const char* name)
{
    if (failureCount++ == 0) {
        // Read before ComposePath, whose calls could change the thread's last error.
        firstFailureError = GetLastError();
        ComposePath(firstFailure, name, "");
    }
}

int CopyFailureCount()
{
    return failureCount;
}

const char* FirstCopyFailure()
{
    return firstFailure;
}

unsigned long FirstCopyFailureError()
{
    return firstFailureError;
}
