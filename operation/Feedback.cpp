/*
 * Turns the outcome of an operation into one message and shows it. Each report joins fixed text
 * pieces with names, counts, sizes or a reason in a buffer on its stack, then hands it to
 * ShowStop, the one place here that beeps and opens a box. The two copy reports go there through
 * ShowCopyError, which puts the file's name first. Reasons come from ComposeFailureReason, fed
 * with the first error that the tally noted.
 */
#include "Feedback.h"

#include "fileops/PathBuffer.h"

const char AppTitle[] = "Hollowkeep 0.2";

// Plain pointers that start at the system's own functions; ShowStop calls through them, so
// whatever is put here takes effect at the next report.
BOOL(WINAPI* messageBeep)(UINT type) = MessageBeep;
int(WINAPI* messageBox)(HWND owner, LPCSTR text, LPCSTR caption, UINT type) = MessageBoxA;

// The pieces carry their own spaces, line breaks and full stops, since the functions below join
// them with nothing between. They are arrays, not pointers, so that sizeof gives their length for
// the buffers.
static const char kCopyErrorText[] = "Error copying file ";
static const char kOneOtherFileText[] = " other file could not be copied.";
static const char kOtherFilesText[] = " other files could not be copied.";
static const char kReasonText[] = "\nReason: ";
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
static const char kFolderNotMadeText[] = "Hollowkeep cannot make the folder ";
static const char kFolderNotMadeEnd[] = ".\nNothing was backed up.";
static const char kNoRoomText[] = "There is not enough room on the disk of ";
static const char kNoRoomNeedsText[] = " for the backup: it needs ";
static const char kNoRoomKeptText[] = " beside the ";
static const char kNoRoomFreeText[] = " kept free, and ";
static const char kNoRoomEnd[] = " is free.\nNothing was backed up.";
static const char kDiskFullText[] = "The disk of ";
static const char kDiskFullEnd[] = " became full during the backup.\nThe backup was undone: the folder is as it was before it.";

void ShowStop(const char* text)
{
    // The sound comes first because the box returns only once the user closes it. It has just an
    // OK button, so its result is not looked at. When this thread has no active window the owner
    // is null and the box stands alone.
    messageBeep(MB_ICONHAND);
    messageBox(GetActiveWindow(), text, AppTitle, MB_ICONHAND);
}

// The first failure's reason, which the tip and the balloon give too; none when nothing was noted
// (a backup whose record found no room).
static void AppendReason(char* lines, size_t size, const Tally& tally)
{
    // lines must already hold a terminated string, if only an empty one, as the reason goes after
    // what is there.
    if (!tally.firstFailureError)
        return;
    char reason[FailureReasonSize];
    ComposeFailureReason(tally.firstFailureError, reason);
    AppendText(lines, size, kReasonText, reason, ".");
}

// The stop sound and the one box: the error line naming the file, then the lines below it.
static void ShowCopyError(const char* name, const char* nextLines)
{
    // Room for the longer lines of either caller: the count of other files from
    // ReportCopyFailures, or the sentence from ReportNothingRestored. A new line in one of them
    // needs its size added here too.
    char text[sizeof kCopyErrorText + PathBufferSize + sizeof kReasonText + FailureReasonSize +
              sizeof kNothingRestoredText + GroupedCountSize + sizeof kOtherFilesText];
    ComposeText(text, sizeof text, kCopyErrorText, name, nextLines);
    ShowStop(text);
}

void ReportCopyFailures(const Tally& tally, const char* failedCoreFile)
{
    int failures = tally.failureCount;
    // A failed core file is reported even when the tally counted nothing.
    if (!failedCoreFile && failures == 0)
        return;
    const char* name = failedCoreFile ? failedCoreFile : tally.firstFailure;
    // The file named in the box is one of the failures, so it is taken off: 3 failures give "2
    // other files could not be copied.", and 1 gives no such line. With a core file and a count of
    // 0, others stays 0 instead of going to -1.
    int others = failures > 1 ? failures - 1 : 0;

    char count[GroupedCountSize];
    char otherLine[GroupedCountSize + sizeof kOtherFilesText + sizeof kReasonText + FailureReasonSize];
    // Emptied because the line about other files may be skipped, and AppendReason needs a string
    // to add to.
    otherLine[0] = '\0';
    if (others > 0) {
        FormatGroupedCount(others, count);
        ComposeText(otherLine, sizeof otherLine, "\n", count, others == 1 ? kOneOtherFileText : kOtherFilesText);
    }
    AppendReason(otherLine, sizeof otherLine, tally);
    ShowCopyError(name, otherLine);
}

void ReportNothingRestored(const Tally& tally)
{
    char lines[sizeof kReasonText + FailureReasonSize + sizeof kNothingRestoredText];
    // The reason stands before the sentence that nothing was restored; without a noted error that
    // sentence follows the file's name directly.
    lines[0] = '\0';
    AppendReason(lines, sizeof lines, tally);
    AppendText(lines, sizeof lines, kNothingRestoredText);
    ShowCopyError(tally.firstFailure, lines);
}

void ReportBrokenChain(const char* backup, const char* missing)
{
    // Two path buffers, one for the backup and one for what it needs.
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

void ReportFolderNotMade(const Tally& tally)
{
    // Composed directly, not through AppendReason, as the reason follows the folder on the same
    // line after a colon. An error of 0 would therefore be shown as a code, not left out.
    char reason[FailureReasonSize];
    ComposeFailureReason(tally.firstFailureError, reason);
    char text[sizeof kFolderNotMadeText + PathBufferSize + FailureReasonSize + sizeof kFolderNotMadeEnd];
    ComposeText(text, sizeof text, kFolderNotMadeText, tally.firstFailure, ": ");
    AppendText(text, sizeof text, reason, kFolderNotMadeEnd);
    ShowStop(text);
}

void ReportNoRoom(const char* folder, ULONGLONG need, ULONGLONG keptFree, ULONGLONG freeBytes)
{
    // One buffer for each figure, since all three stand in the same message.
    char needText[SizeTextSize], keptText[SizeTextSize], freeText[SizeTextSize];
    FormatBytes(need, needText);
    FormatBytes(keptFree, keptText);
    FormatBytes(freeBytes, freeText);
    char text[sizeof kNoRoomText + PathBufferSize + sizeof kNoRoomNeedsText + sizeof kNoRoomKeptText +
              sizeof kNoRoomFreeText + sizeof kNoRoomEnd + 3 * SizeTextSize];
    ComposeText(text, sizeof text, kNoRoomText, folder, kNoRoomNeedsText);
    AppendText(text, sizeof text, needText, kNoRoomKeptText, keptText);
    AppendText(text, sizeof text, kNoRoomFreeText, freeText, kNoRoomEnd);
    ShowStop(text);
}

void ReportDiskFull(const char* folder)
{
    char text[sizeof kDiskFullText + PathBufferSize + sizeof kDiskFullEnd];
    ComposeText(text, sizeof text, kDiskFullText, folder, kDiskFullEnd);
    ShowStop(text);
}

void ComposeFailureReason(DWORD error, char reason[FailureReasonSize])
{
    // Stays null for a code without words of its own; the code itself is then shown, so 1450
    // becomes "error 1450". Codes that call for the same remedy share one text. A new text must
    // fit FailureReasonSize with its terminator: the longest now, "folder not writable", takes 20
    // of the 24.
    const char* text = nullptr;
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        text = "disk full";
        break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        text = "a file in use";
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        text = "folder not writable";
        break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        text = "a file missing";
        break;
    case ERROR_CRC:
        text = "a damaged copy";
        break;
    case ERROR_DIRECTORY:
        text = "not a folder";
        break;
    case ERROR_FILENAME_EXCED_RANGE:
        text = "a path too long";
        break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        text = "out of memory";
        break;
    }
    char code[CountTextSize];
    FormatCount(static_cast<int>(error), code);
    ComposeText(reason, FailureReasonSize, text ? text : "error ", text ? "" : code);
}

void ReportDamagedCopies(const char* name, const char* folder, int count)
{
    char text[sizeof kDamagedText + sizeof kDamagedInText + sizeof kDamagedEnd + 2 * PathBufferSize +
              GroupedCountSize + sizeof kMoreDamagedText + sizeof kNothingRestoredEnd];
    ComposeText(text, sizeof text, kDamagedText, name, kDamagedInText);
    AppendText(text, sizeof text, folder, kDamagedEnd);
    // count includes the copy already named: 1 adds no line, 2 adds "1 more copy is damaged.", and
    // 5 adds "4 more copies are damaged."
    if (count > 1) {
        char more[GroupedCountSize];
        FormatGroupedCount(count - 1, more);
        AppendText(text, sizeof text, "\n", more, count == 2 ? kOneMoreDamagedText : kMoreDamagedText);
    }
    AppendText(text, sizeof text, kNothingRestoredEnd);
    ShowStop(text);
}
