#include "KeptFolder.h"

#include "BackupSet.h"
#include "fileops/CopyFailures.h"
#include "fileops/PathBuffer.h"
#include "fileops/Staging.h"

#include <initializer_list>

const char kKeptFolderName[] = "\"Before restore ...\"";

// A kept folder on the disk, and what the next restore does when it finds it:
//
//   state      on disk                                                  the next restore
//   made       the folder, empty (the process ended before the marker)  removes it: it holds nothing
//   keeping    the marker; some kept files, the last perhaps staged     deletes what the layout holds
//   finished   no marker; every file kept whole, the core set flushed   nothing: it is the user's
//
// A restore that fails to keep, or that stops before it changes the host, takes its folder from
// "keeping" or "finished" back to nothing itself.

// Sorted by name, such folders are sorted by time.
static const char kKeptFolderPrefix[] = "Before restore ";
static const char kKeptFolderPattern[] = "Before restore *";
static const char kUnfinishedMarker[] = "Hollowkeep copy unfinished";
// Two restores in one second: the second folder takes " (2)", and so on.
static const int kMaxFoldersPerSecond = 99;
static const size_t kStampSize = 64;

static void AppendNumber(char* text, size_t size, int value, const char* pad, const char* after)
{
    char digits[CountTextSize];
    FormatCount(value, digits);
    AppendText(text, size, value < 10 ? pad : "", digits, after);
}

// "2026-12-19 14.02.31": the colon is no character of a file name.
static void ComposeStamp(char stamp[kStampSize])
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    stamp[0] = '\0';
    AppendNumber(stamp, kStampSize, now.wYear, "", "-");
    AppendNumber(stamp, kStampSize, now.wMonth, "0", "-");
    AppendNumber(stamp, kStampSize, now.wDay, "0", " ");
    AppendNumber(stamp, kStampSize, now.wHour, "0", ".");
    AppendNumber(stamp, kStampSize, now.wMinute, "0", ".");
    AppendNumber(stamp, kStampSize, now.wSecond, "0", "");
}

static bool ComposeMarkerPath(char* out, const char* prefix)
{
    return ComposePath(out, prefix, kUnfinishedMarker);
}

// On the disk before any file that is kept after it.
static bool WriteMarker(const char* prefix)
{
    char marker[PathBufferSize];
    return ComposeMarkerPath(marker, prefix) && WriteFlushedFile(marker, "", 0);
}

// A new folder of the stamp's name, or of the stamp and a serial when one of that name is there.
static bool CreateNewFolder(const char* stamp, char* prefix)
{
    char digits[CountTextSize];
    char serial[CountTextSize + 4] = "";
    for (int tried = 1; tried <= kMaxFoldersPerSecond; ++tried) {
        if (tried > 1) {
            FormatCount(tried, digits);
            ComposeText(serial, sizeof serial, " (", digits, ")");
        }
        if (!ComposePath(prefix, kKeptFolderPrefix, stamp, serial))
            return false;
        if (CreateDirectoryA(prefix, nullptr))
            return AppendText(prefix, PathBufferSize, "\\");
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}

bool MakeKeptFolder(char* prefix)
{
    char stamp[kStampSize];
    ComposeStamp(stamp);
    if (!CreateNewFolder(stamp, prefix)) {
        NoteCopyFailure(prefix[0] ? prefix : kKeptFolderPrefix);
        prefix[0] = '\0';
        return false;
    }
    char subfolder[PathBufferSize];
    bool made = WriteMarker(prefix);
    for (const char* name : {kPictureSubfolder, kLineageSubfolder})
        made = made && ComposePath(subfolder, prefix, name) && CreateDirectoryA(subfolder, nullptr);
    if (!made) {
        NoteCopyFailure(prefix);
        RemoveKeptFolder(prefix);
        prefix[0] = '\0';
    }
    return made;
}

bool FinishKeptFolder(const char* prefix)
{
    char marker[PathBufferSize];
    bool finished = ComposeMarkerPath(marker, prefix) && DeleteFileA(marker);
    if (!finished)
        NoteCopyFailure(kUnfinishedMarker);
    return finished;
}

static void RemoveLayoutFolder(const char* folder)
{
    ClearStaging(folder);
    DeleteFilesIn(folder);
    RemoveDirectoryA(folder);
}

void RemoveKeptFolder(const char* prefix)
{
    // An empty prefix would be the current directory itself.
    if (!prefix[0])
        return;
    char subfolder[PathBufferSize];
    for (const char* name : {kPictureSubfolder, kLineageSubfolder}) {
        if (ComposePath(subfolder, prefix, name))
            RemoveLayoutFolder(subfolder);
    }
    RemoveLayoutFolder(prefix);
}

void RemoveUnfinishedKeptFolders()
{
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(kKeptFolderPattern, &entry);
    if (find == INVALID_HANDLE_VALUE)
        return;
    char prefix[PathBufferSize];
    char marker[PathBufferSize];
    do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !ComposePath(prefix, entry.cFileName, "\\") ||
            !ComposeMarkerPath(marker, prefix))
            continue;
        if (GetFileAttributesA(marker) != INVALID_FILE_ATTRIBUTES)
            RemoveKeptFolder(prefix);
        else
            RemoveDirectoryA(prefix);  // goes only when empty: a restore ended before its marker
    } while (FindNextFileA(find, &entry));
    FindClose(find);
}
