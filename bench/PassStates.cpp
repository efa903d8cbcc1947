// How a phase lays out each pass's state outside the timed part (what the host wrote since the
// backup, what the backup folder holds), and checks what the product left. Each step is false, and
// says why on stderr where it can, when the state could not be made or the check failed.
#include "PassStates.h"
#include "Contenders.h"
#include "SaveSet.h"

#include "fileops/FolderListing.h"
#include "history/Layout.h"
#include "host/HostFiles.h"
#include "host/HostSettings.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// Deletes folder and everything under it; false when anything stayed.
static bool DeleteTree(const char* folder)
{
    Path pattern, path;
    if (!ComposePath(pattern, folder, "\\*"))
        return false;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(pattern, &entry);
    bool deleted = true;
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (!std::strcmp(entry.cFileName, ".") || !std::strcmp(entry.cFileName, ".."))
                continue;
            bool isFolder = entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
            deleted = ComposePath(path, folder, "\\", entry.cFileName) &&
                      (isFolder ? DeleteTree(path) : DeleteFileA(path)) && deleted;
        } while (FindNextFileA(find, &entry));
        FindClose(find);
    }
    return RemoveDirectoryA(folder) && deleted;
}

static bool EarlierBackupsFolder(Path& folder, const char* backupFolder = kBackupFolder)
{
    Path prefix;
    return ComposePath(prefix, backupFolder, "\\") && ComposePath(folder, prefix, kEarlierBackupsFolder);
}

// The entries of the folder of generations, or 0 when there is none.
static int GenerationCount()
{
    Path folder, pattern;
    if (!EarlierBackupsFolder(folder) || !ComposePath(pattern, folder, "*"))
        return -1;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(pattern, &entry);
    int count = 0;
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (std::strcmp(entry.cFileName, ".") && std::strcmp(entry.cFileName, ".."))
                ++count;
        } while (FindNextFileA(find, &entry));
        FindClose(find);
    }
    return count;
}

// Every pass of a backup starts with no earlier backups, so that each makes its generation beside
// the same history, and the copies of the rounds do not pile up.
static bool NoEarlierBackups(const char* backupFolder = kBackupFolder)
{
    Path folder;
    if (!EarlierBackupsFolder(folder, backupFolder))
        return false;
    if (GetFileAttributesA(folder) == INVALID_FILE_ATTRIBUTES || DeleteTree(folder))
        return true;
    std::fprintf(stderr, "cannot empty %s\n", folder);
    return false;
}

static bool NoNewNamesFolder()
{
    if (GetFileAttributesA(kNewNamesFolder) == INVALID_FILE_ATTRIBUTES || DeleteTree(kNewNamesFolder))
        return true;
    std::fprintf(stderr, "cannot empty %s\n", kNewNamesFolder);
    return false;
}

// Gone before every pass of the first-copy phase.
bool NoBackupFolder()
{
    if (GetFileAttributesA(kBackupFolder) == INVALID_FILE_ATTRIBUTES || DeleteTree(kBackupFolder))
        return true;
    std::fprintf(stderr, "cannot empty %s\n", kBackupFolder);
    return false;
}

// What a restore keeps of the host's files goes into a new folder of the current directory each
// time: gone before every pass, so that none piles up over the rounds.
const char kSafetyCopies[] = "Before restore *";

bool NoSafetyCopies()
{
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(kSafetyCopies, &entry);
    bool deleted = true;
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                deleted = DeleteTree(entry.cFileName) && deleted;
        } while (FindNextFileA(find, &entry));
        FindClose(find);
    }
    if (!deleted)
        std::fprintf(stderr, "cannot delete the folders \"%s\"\n", kSafetyCopies);
    return deleted;
}

// A backup after which nothing had been written: the product's pass must make no generation.
static int generationsBefore = 0;

bool NothingChanged()
{
    generationsBefore = GenerationCount();
    return generationsBefore >= 0;
}

bool NoGenerationMade()
{
    if (GenerationCount() == generationsBefore)
        return true;
    std::fprintf(stderr, "a backup with nothing changed made a generation\n");
    return false;
}

const LONGLONG kTicksPerSecond = 10000000;  // FILETIME counts 100 ns
static FILETIME passWriteTime;  // what the host "wrote" before the current pass

// Later than any time given before, as a host's writes are.
static void NextWriteTime()
{
    static ULONGLONG last = 0;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULONGLONG ticks = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    last = std::max(ticks, last + kTicksPerSecond);
    passWriteTime.dwLowDateTime = static_cast<DWORD>(last);
    passWriteTime.dwHighDateTime = static_cast<DWORD>(last >> 32);
}

// A new last-write time is all that a backup can tell of a rewrite with the same size.
static bool Rewrite(const char* folder, const char* name)
{
    Path path;
    if (!ComposePath(path, folder, name))
        return false;
    HANDLE file = CreateFileA(path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BOOL set = SetFileTime(file, nullptr, nullptr, &passWriteTime);
    CloseHandle(file);
    return set;
}

// act(folder, entry, index) for each file of folder, index counting files in the order of the walk.
typedef bool (*FileAction)(const char* folder, const WIN32_FIND_DATAA& entry, int index);

static bool ForEachFile(const char* folder, FileAction act)
{
    Path pattern;
    if (!ComposePath(pattern, folder, "*"))
        return false;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(pattern, &entry);
    bool done = find != INVALID_HANDLE_VALUE;
    int index = 0;
    if (done) {
        do {
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                done = act(folder, entry, index++);
        } while (done && FindNextFileA(find, &entry));
        FindClose(find);
    }
    return done;
}

static bool RewriteFile(const char* folder, const WIN32_FIND_DATAA& entry, int)
{
    return Rewrite(folder, entry.cFileName);
}

bool EverySourceRewritten()
{
    NextWriteTime();
    return NoEarlierBackups() && NoNewNamesFolder() && ForEachFile(homeDir, RewriteFile) &&
           ForEachFile(portraitDir, RewriteFile) && ForEachFile(lineageDir, RewriteFile);
}

// One picture in a hundred rewritten, and one in a hundred new to the backup: its copy is gone.
const int kChurnEvery = 100;

static bool ChurnPicture(const char* folder, const WIN32_FIND_DATAA& entry, int index)
{
    Path copy;
    if (index % kChurnEvery == 0)
        return Rewrite(folder, entry.cFileName);
    if (index % kChurnEvery == kChurnEvery / 2)
        return PictureCopy(copy, entry.cFileName) && DeleteFileA(copy);
    return true;
}

bool PicturesChurned()
{
    NextWriteTime();
    return NoEarlierBackups() && ForEachFile(portraitDir, ChurnPicture);
}

// A save as the watch sees one: the core set rewritten, with the same churn of the pictures.
bool SavedWithChurn()
{
    if (!PicturesChurned())
        return false;
    for (const char* name : CoreFiles)
        if (!Rewrite(homeDir, name))
            return false;
    return true;
}

bool SecondCopyBehindASave()
{
    return RunSecondCopy() && NoEarlierBackups(kSecondCopyFolder) && SavedWithChurn() && RunAutomaticBackup();
}

// Every pass of a restore phase leaves the host equal to the backup.
bool NothingToSetUp()
{
    return true;
}

bool HostEqualsBackup()
{
    return NoSafetyCopies();
}

static bool RewriteEveryHundredth(const char* folder, const WIN32_FIND_DATAA& entry, int index)
{
    return index % kChurnEvery != 0 || Rewrite(folder, entry.cFileName);
}

// One host picture in a hundred rewritten since the backup; none missing from the host, since each
// new name in a folder of 20,000 costs Wine a read of the whole folder.
bool HostPicturesChurned()
{
    NextWriteTime();
    return NoSafetyCopies() && ForEachFile(portraitDir, RewriteEveryHundredth);
}

// The host as the newest backup holds it, as it was after the churn, before each restore of the
// generation from before it; put back outside the timed part, by a restore from the backup folder.
bool HostAsNewestBackup()
{
    return NoSafetyCopies() && RunRestore() && NoSafetyCopies();
}

// The backup's pictures and the generation's, while a check walks the host's.
static FolderListing* hostCopies = nullptr;
static FolderListing* generationCopies = nullptr;

static bool MatchesItsCopy(const char*, const WIN32_FIND_DATAA& entry, int)
{
    return ListsSameFile(hostCopies, entry);
}

// After a restore every host picture has its copy's size and times: a restore that left a changed
// picture as it was would show here and not in its time.
bool HostMatchesBackup()
{
    Path copies;
    if (!PictureCopy(copies, ""))
        return false;
    hostCopies = ReadFolderListing(copies);
    bool matches = hostCopies && ForEachFile(portraitDir, MatchesItsCopy);
    ReleaseFolderListing(hostCopies);
    hostCopies = nullptr;
    if (!matches)
        std::fprintf(stderr, "the restore left host pictures that differ from their copies\n");
    return matches;
}

// A picture that the generation holds is restored as it holds it; one it does not hold, as the
// backup folder does, unless the next backup added it, which the generation's record tells.
static bool MatchesItsEarlierCopy(const char*, const WIN32_FIND_DATAA& entry, int)
{
    WIN32_FIND_DATAA earlier;
    if (FindListedFile(generationCopies, entry.cFileName, earlier))
        return ListsSameFile(generationCopies, entry);
    return ListsSameFile(hostCopies, entry) || !FindListedFile(hostCopies, entry.cFileName, earlier);
}

bool HostMatchesGeneration()
{
    Path copies, prefix, earlier;
    if (!PictureCopy(copies, "") || !ComposePath(prefix, generationFolder, "\\") ||
        !ComposePath(earlier, prefix, kPictureSubfolder))
        return false;
    hostCopies = ReadFolderListing(copies);
    generationCopies = ReadFolderListing(earlier);
    bool matches = hostCopies && generationCopies && ForEachFile(portraitDir, MatchesItsEarlierCopy);
    ReleaseFolderListing(hostCopies);
    ReleaseFolderListing(generationCopies);
    hostCopies = generationCopies = nullptr;
    if (!matches)
        std::fprintf(stderr, "the restore of the generation left host pictures that differ from its backup\n");
    return matches;
}
