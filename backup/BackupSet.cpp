/*
 * Names the files that make up a backup and gives the operations their shared helpers: readings of
 * the core set that tell whether it changed, names for new folders, and the error boxes. Text is
 * composed into fixed buffers whose sizes are added up from their parts. The copy reports read the
 * failures noted through fileops/CopyFailures.h, so they come after the copying, and they reach
 * the user through the two replaceable function pointers.
 */
#include "BackupSet.h"

#include "fileops/CopyFailures.h"
#include "fileops/PathBuffer.h"

const char AppTitle[] = "Hollowkeep 0.2";

const char* const CoreFiles[CoreFileCount] = {"biome.qvs", "cradle.qvs", "The Roster", "The Barrow"};

// ChosenFolder.cpp measures its longest paths with the picture and lineage patterns too, so these
// have to stay as long as the names they match.
const char kPicturePattern[] = "????.qpt";
const char kLineagePattern[] = "????.qln";
const char kAlbumPattern[] = "*.Keepsakes";
const char kPictureSubfolder[] = "Portraits\\";
const char kLineageSubfolder[] = "Lineage\\";
const char kPictureRestorePattern[] = "Portraits\\*.*";
const char kLineageRestorePattern[] = "Lineage\\*.*";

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

int StartsWithDigit(WIN32_FIND_DATAA entry)
{
    unsigned char first = static_cast<unsigned char>(entry.cFileName[0]);
    return first >= '0' && first <= '9';
}

// Stops at the first file that is missing or is a folder; the entries from there on stay zero, so
// the arrays count only while whole is true.
void ReadCoreSetStamp(const char* folder, CoreSetStamp& stamp)
{
    stamp = CoreSetStamp();
    stamp.whole = folder != nullptr;
    char path[PathBufferSize];
    for (int i = 0; stamp.whole && i < CoreFileCount; ++i) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        stamp.whole = ComposePath(path, folder, CoreFiles[i]) &&
                      GetFileAttributesExA(path, GetFileExInfoStandard, &data) &&
                      !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        if (stamp.whole) {
            stamp.sizeHigh[i] = data.nFileSizeHigh;
            stamp.sizeLow[i] = data.nFileSizeLow;
            stamp.lastWrite[i] = data.ftLastWriteTime;
        }
    }
}

// Two readings that are both not whole count as the same, since no size or time is then compared;
// a caller that needs the files there has to look at whole as well.
bool SameCoreSetStamp(const CoreSetStamp& a, const CoreSetStamp& b)
{
    if (a.whole != b.whole)
        return false;
    for (int i = 0; a.whole && i < CoreFileCount; ++i) {
        if (a.sizeHigh[i] != b.sizeHigh[i] || a.sizeLow[i] != b.sizeLow[i] ||
            CompareFileTime(&a.lastWrite[i], &b.lastWrite[i]) != 0)
            return false;
    }
    return true;
}

void FormatCount(int count, char text[CountTextSize])
{
    // The digits come out last first and are turned round below: 305 is stored as 5, 0, 3. The
    // loop runs once even for 0, and a negative count is shown as 0 too.
    char digits[CountTextSize];
    int used = 0;
    unsigned value = count < 0 ? 0u : static_cast<unsigned>(count);
    do {
        digits[used++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value && used < CountTextSize - 1);
    for (int i = 0; i < used; ++i)
        text[i] = digits[used - 1 - i];
    text[used] = '\0';
}

static void AppendNumber(char* text, size_t size, int value, const char* pad, const char* after)
{
    char digits[CountTextSize];
    FormatCount(value, digits);
    // Only a value of one digit takes the pad: month 3 becomes "03-", month 12 "12-".
    AppendText(text, size, value < 10 ? pad : "", digits, after);
}

void ComposeStamp(const SYSTEMTIME& time, char stamp[StampSize])
{
    // AppendNumber adds to the text already there, so the stamp has to begin as an empty string.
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
    // Half of when for each part fits exactly: 63 characters, a space, 63 more and the NUL make
    // 128. Both stay empty when the time cannot be converted.
    char date[WhenSize / 2] = "";
    char clock[WhenSize / 2] = "";
    if (FileTimeToLocalFileTime(&time, &local) && FileTimeToSystemTime(&local, &parts)) {
        GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &parts, nullptr, date, sizeof date);
        GetTimeFormatA(LOCALE_USER_DEFAULT, timeFlags, &parts, nullptr, clock, sizeof clock);
    }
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
        if (tried > 1) {
            FormatCount(tried, digits);
            ComposeText(serial, sizeof serial, " (", digits, ")");
        }
        if (!ComposeText(name, sizeof name, start, stamp, serial) || !ComposePath(prefix, parent, name))
            return false;
        // Creating the folder is itself the test whether the name is free, so two backups cannot
        // both take one name.
        if (CreateDirectoryA(prefix, nullptr))
            return AppendText(prefix, PathBufferSize, "\\");
        // Only a taken name leads to the next number, up to " (99)"; another error ends the search
        // at once.
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}

// The stop sound and the one box: the error line naming the file, then the line below it.
static void ShowCopyError(const char* name, const char* nextLine)
{
    // Sized for kNothingRestoredText, the longer of the two kinds of line that callers pass.
    char text[sizeof kCopyErrorText + PathBufferSize + sizeof kNothingRestoredText];
    ComposeText(text, sizeof text, kCopyErrorText, name, nextLine);
    messageBeep(MB_ICONHAND);
    messageBox(GetActiveWindow(), text, AppTitle, MB_ICONHAND);
}

void ReportCopyFailures(const char* failedCoreFile)
{
    int failures = CopyFailureCount();
    if (!failedCoreFile && failures == 0)
        return;
    const char* name = failedCoreFile ? failedCoreFile : FirstCopyFailure();
    // The named file is taken as one of those counted: 3 failures give "2 other files", 2 give "1
    // other file", and 1 gives no second line.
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

void ReportNothingRestored()
{
    ShowCopyError(FirstCopyFailure(), kNothingRestoredText);
}

void ReportBrokenChain(const char* backup, const char* missing)
{
    // Both names may be paths of full length, hence the room for two path buffers.
    char text[sizeof kBrokenChainText + sizeof kNeedsText + sizeof kMissingText + 2 * PathBufferSize];
    ComposeText(text, sizeof text, kBrokenChainText, backup, kNeedsText);
    AppendText(text, sizeof text, missing, kMissingText);
    messageBeep(MB_ICONHAND);
    messageBox(GetActiveWindow(), text, AppTitle, MB_ICONHAND);
}
