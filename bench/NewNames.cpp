#include "Walk.h"
#include "Yardsticks.h"

#include "fileops/FolderListing.h"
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

// An empty file in toDir for each file of hostDir that accept takes; the host folder's listing is
// read before the first name is made.
int MakeNamesOf(const char* hostDir, const char* toDir, Accept accept)
{
    FolderListing* listing = ReadFolderListing(hostDir);
    int count = 0;
    WIN32_FIND_DATAA entry;
    for (size_t i = 0; i < ListedFileCount(listing) && count >= 0; ++i) {
        ListedFileAt(listing, i, entry);
        if (Accepted(entry, accept))
            count = MakeEmptyFile(toDir, entry.cFileName) ? count + 1 : -1;
    }
    ReleaseFolderListing(listing);
    return count;
}

}  // namespace

int NewNames(const char* folder)
{
    Path prefix;
    if (!ComposePath(prefix, folder, "\\") || !CreateDirectoryA(folder, nullptr))
        return -1;
    int total = 0;
    AddStepCount(total, MakeNamesOf(portraitDir, prefix, Accept::DigitNamed));
    AddStepCount(total, MakeNamesOf(lineageDir, prefix, Accept::DigitNamed));
    // The core files and the albums: every file of the home folder.
    AddStepCount(total, MakeNamesOf(homeDir, prefix, Accept::FilesOnly));
    return total;
}
