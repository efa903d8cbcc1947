#include "BackupSet.h"

#include "fileops/PathBuffer.h"

const char AppTitle[] = "Hollowkeep 0.2";

const char* const CoreFiles[CoreFileCount] = {"biome.qvs", "cradle.qvs", "The Roster", "The Barrow"};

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

int StartsWithDigit(WIN32_FIND_DATAA entry)
{
    unsigned char first = static_cast<unsigned char>(entry.cFileName[0]);
    return first >= '0' && first <= '9';
}

int CopyCoreFiles(const char* fromDir, const char* toDir, char* source, char* destination)
{
    for (int i = 0; i < CoreFileCount; ++i) {
        // A path that cannot be composed is a copy that failed, never a shortened one.
        if (!ComposePath(source, fromDir, CoreFiles[i]) || !ComposePath(destination, toDir, CoreFiles[i]) ||
            !CopyFileWithCreationTime(source, destination, FALSE))
            return i;
    }
    return CoreFileCount;
}

void ReportCopyError(const char* name)
{
    char text[PathBufferSize];
    ComposePath(text, kCopyErrorText, name);
    messageBeep(MB_ICONHAND);
    messageBox(GetActiveWindow(), text, AppTitle, MB_ICONHAND);
}
