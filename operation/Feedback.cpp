#include "Feedback.h"

#include "fileops/PathBuffer.h"

const char AppTitle[] = "Hollowkeep 0.2";

BOOL(WINAPI* messageBeep)(UINT type) = MessageBeep;
int(WINAPI* messageBox)(HWND owner, LPCSTR text, LPCSTR caption, UINT type) = MessageBoxA;

static const char kCopyErrorText[] = "Error copying file ";
static const char kOneOtherFileText[] = " other file could not be copied.";
static const char kOtherFilesText[] = " other files could not be copied.";
static const char kNothingRestoredText[] =
    "\nNothing was restored: what the restore would replace could not be kept first.";

static const char kBrokenChainText[] = "This backup cannot be restored: ";
static const char kNeedsText[] = "\nIt needs ";
static const char kMissingText[] = ", which is missing or was changed by hand.\nNothing was restored.";
static const char kDamagedText[] = "The backup's copy of ";
static const char kDamagedInText[] = " in ";
static const char kDamagedEnd[] = " is damaged: its bytes are not those that were backed up.";
static const char kOneMoreDamagedText[] = " more copy is damaged.";
static const char kMoreDamagedText[] = " more copies are damaged.";
static const char kNothingRestoredEnd[] = "\nNothing was restored.";
static const char kNoBackupText[] = "There is no backup in ";
static const char kNoBackupEnd[] = ".\nNothing was restored.";

void ShowStop(const char* text)
{
    messageBeep(MB_ICONHAND);
    messageBox(GetActiveWindow(), text, AppTitle, MB_ICONHAND);
}

// The stop sound and the one box: the error line naming the file, then the line below it.
static void ShowCopyError(const char* name, const char* nextLine)
{
    char text[sizeof kCopyErrorText + PathBufferSize + sizeof kNothingRestoredText];
    ComposeText(text, sizeof text, kCopyErrorText, name, nextLine);
    ShowStop(text);
}

void ReportCopyFailures(const Tally& tally, const char* failedCoreFile)
{
    int failures = tally.failureCount;
    if (!failedCoreFile && failures == 0)
        return;
    const char* name = failedCoreFile ? failedCoreFile : tally.firstFailure;
    int others = failures > 1 ? failures - 1 : 0;

    char count[CountTextSize];
    char otherLine[CountTextSize + sizeof kOtherFilesText];
    otherLine[0] = '\0';
    if (others > 0) {
        FormatCount(others, count);
        ComposeText(otherLine, sizeof otherLine, "\n", count, others == 1 ? kOneOtherFileText : kOtherFilesText);
    }
    ShowCopyError(name, otherLine);
}

void ReportNothingRestored(const Tally& tally)
{
    ShowCopyError(tally.firstFailure, kNothingRestoredText);
}

void ReportBrokenChain(const char* backup, const char* missing)
{
    char text[sizeof kBrokenChainText + sizeof kNeedsText + sizeof kMissingText + 2 * PathBufferSize];
    ComposeText(text, sizeof text, kBrokenChainText, backup, kNeedsText);
    AppendText(text, sizeof text, missing, kMissingText);
    ShowStop(text);
}

void ReportNoBackup(const char* folder)
{
    char text[sizeof kNoBackupText + PathBufferSize + sizeof kNoBackupEnd];
    ComposeText(text, sizeof text, kNoBackupText, folder, kNoBackupEnd);
    ShowStop(text);
}

void ReportDamagedCopies(const char* name, const char* folder, int count)
{
    char text[sizeof kDamagedText + sizeof kDamagedInText + sizeof kDamagedEnd + 2 * PathBufferSize +
              CountTextSize + sizeof kMoreDamagedText + sizeof kNothingRestoredEnd];
    ComposeText(text, sizeof text, kDamagedText, name, kDamagedInText);
    AppendText(text, sizeof text, folder, kDamagedEnd);
    if (count > 1) {
        char more[CountTextSize];
        FormatCount(count - 1, more);
        AppendText(text, sizeof text, "\n", more, count == 2 ? kOneMoreDamagedText : kMoreDamagedText);
    }
    AppendText(text, sizeof text, kNothingRestoredEnd);
    ShowStop(text);
}
