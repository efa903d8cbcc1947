#include "Walk.h"
#include "Yardsticks.h"

#include "history/Layout.h"
#include "host/HostFiles.h"
#include "host/HostSettings.h"

namespace {

bool MakeEmptyFile(const char* dir, const char* name)
{
    Path path;
    if (!ComposePath(path, dir, name))
        return false;
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

// An empty file in toDir for each entry of fromDir that pattern finds and accept takes.
int MakeNamesOf(const char* fromDir, const char* pattern, const char* toDir, Accept accept)
{
    Path search;
    if (!ComposePath(search, fromDir, pattern))
        return -1;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(search, &entry);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    int count = 0;
    do {
        if (!Accepted(entry, accept))
            continue;
        if (!MakeEmptyFile(toDir, entry.cFileName)) {
            count = -1;
            break;
        }
        ++count;
    } while (FindNextFileA(find, &entry));
    if (count >= 0 && GetLastError() != ERROR_NO_MORE_FILES)
        count = -1;
    FindClose(find);
    return count;
}

int MakeDigitNamed(const char* fromDir, const char* pattern, const char* prefix, const char* subfolder)
{
    Path toDir;
    if (!ComposePath(toDir, prefix, subfolder) || !CreateDirectoryA(toDir, nullptr))
        return -1;
    return MakeNamesOf(fromDir, pattern, toDir, Accept::DigitNamed);
}

}  // namespace

int NewNames(const char* folder)
{
    Path prefix;
    if (!ComposePath(prefix, folder, "\\") || !CreateDirectoryA(folder, nullptr))
        return -1;
    int total = 0;
    Tally(total, MakeDigitNamed(portraitDir, kPicturePattern, prefix, kPictureSubfolder));
    Tally(total, MakeDigitNamed(lineageDir, kLineagePattern, prefix, kLineageSubfolder));
    for (const char* name : CoreFiles)
        Tally(total, MakeEmptyFile(prefix, name) ? 1 : -1);
    Tally(total, MakeNamesOf(homeDir, kAlbumPattern, prefix, Accept::FilesOnly));
    return total;
}
