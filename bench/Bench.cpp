// Times BackupToFolder, BackupQuietly and RestoreFromFolder against yardsticks that are not the
// product, on the save sets that scripts/bench lays out, in the phases of one table: the full copy
// (every file staged and placed), the direct copies of the backup before staging, those copies and
// the new names that a generation of every file makes, the bare walk of the sizes and times, and
// the restore of every file. A pair's rounds go on until the median of
// their ratios is steady enough for its figure. Also reports the peak working set and the Windows
// heaps after a backup of each set and around restores, the size of the listing of X's copies, and
// the cost of one tick of the watch of the host's core set.
//   hollowkeep_bench ROOT [MOST_ROUNDS]   ROOT holds S\ and X\ (home, portraits, lineage, run);
//                                         MOST_ROUNDS caps every pair's rounds
// Exit status: 0 targets met, 1 the benchmark could not run, 3 a target was missed.
#include "Walk.h"
#include "Yardsticks.h"
#include "backup/Backup.h"
#include "backup/SaveWatch.h"
#include "fileops/FolderListing.h"
#include "history/Chain.h"
#include "history/Layout.h"
#include "host/HostFiles.h"
#include "host/HostSettings.h"
#include "operation/Feedback.h"
#include "restore/Restore.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const long kGrowthTargetKiB = 64;
const long kListingTargetKiB = 2048;  // the listing of X's pictures, the largest a backup holds
const long kKiB = 1024;
const int kSetCount = 2;
const char* const kSets[kSetCount] = {"S", "X"};
const int kSetS = 0;
const int kSetX = 1;
const char kBackupFolder[] = "AUTOSAVE";
const char kHostKey[] = "Software\\Harrowick\\Quorvane\\1.0";
const char kKnownPicture[] = "0000.qpt";  // see make-save-sets.pl
const int kExitFailed = 1;
const int kExitTargetMissed = 3;

const DWORD kMaxHeaps = 64;

int errorBoxes = 0;
int setFiles = 0;  // the files a yardstick left in place from the current set, once one has run

BOOL WINAPI Silent(UINT)
{
    return TRUE;
}

// The restore's question is answered Yes; every other box tells a failure.
int WINAPI AnswerBox(HWND, LPCSTR text, LPCSTR, UINT type)
{
    if ((type & MB_TYPEMASK) == MB_YESNO)
        return IDYES;
    ++errorBoxes;
    std::fprintf(stderr, "error box: %s\n", text);
    return IDOK;
}

bool SetFolderValue(HKEY key, const char* value, const char* setDir, const char* subfolder)
{
    Path folder;
    return ComposePath(folder, setDir, subfolder) &&
           RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder),
                          static_cast<DWORD>(std::strlen(folder) + 1)) == ERROR_SUCCESS;
}

bool WriteHostKey(const char* setDir)
{
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kHostKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    bool written = SetFolderValue(key, "Home Directory", setDir, "home\\") &&
                   SetFolderValue(key, "Portrait Directory", setDir, "portraits\\") &&
                   SetFolderValue(key, "Lineage Directory", setDir, "lineage\\");
    RegCloseKey(key);
    return written;
}

// The host's key pointed at root\<set>\, read as the program reads it, and root\<set>\run as the
// current directory, where the backup folder already is.
bool UseSet(const char* root, const char* set)
{
    size_t length = std::strlen(root);
    const char* separator = length && root[length - 1] == '\\' ? "" : "\\";
    Path rootDir, setDir, runDir;
    if (!ComposePath(rootDir, root, separator) || !ComposePath(setDir, rootDir, set, "\\") ||
        !ComposePath(runDir, setDir, "run") || !WriteHostKey(setDir))
        return false;
    ReadHostSettings();
    setFiles = 0;
    if (!homeDir || !portraitDir || !lineageDir || !SetCurrentDirectoryA(runDir)) {
        std::fprintf(stderr, "cannot use the save set in %s\n", setDir);
        return false;
    }
    return true;
}

typedef void (*Operation)(const char* folder);

bool RunQuietly(Operation operation, const char* folder)
{
    int before = errorBoxes;
    operation(folder);
    return errorBoxes == before;
}

bool RunBackup()
{
    return RunQuietly(BackupToFolder, kBackupFolder);
}

// The automatic backup's call: no sound, no box, and a core set that changed while it was copied
// would not count.
bool RunAutomaticBackup()
{
    QuietBackupOutcome outcome = BackupQuietly(kBackupFolder);
    if (outcome != kQuietBackupDone)
        std::fprintf(stderr, "the quiet backup ended with outcome %d, error %lu\n", static_cast<int>(outcome),
                     static_cast<unsigned long>(QuietBackupError()));
    return outcome == kQuietBackupDone;
}

bool RunRestore()
{
    return RunQuietly(RestoreFromFolder, kBackupFolder);
}

// The generation that stands for the backup before the last churn, as RestoreFromFolder takes it.
Path generationFolder = "";

bool RunGenerationRestore()
{
    return generationFolder[0] && RunQuietly(RestoreFromFolder, generationFolder);
}

// Every yardstick must leave every file of the set in place, and the same number as the others.
bool CountedAll(int files)
{
    bool same = files > 0 && (setFiles == 0 || files == setFiles);
    setFiles = files;
    return same;
}

bool RunFull()
{
    return CountedAll(FullCopy(kBackupFolder));
}

bool RunDirect()
{
    return CountedAll(DirectBackup(kBackupFolder));
}

bool RunWalk()
{
    return CountedAll(MetadataWalk(kBackupFolder));
}

bool RunFullRestore()
{
    return CountedAll(FullRestore(kBackupFolder));
}

// Where the yardstick of new names makes them, beside the backup folder; gone before every pass.
const char kNewNamesFolder[] = "new names";
// The seconds of the new names alone in each pass of the direct copies and new names, of the phase
// that is running.
std::vector<double> newNamesSeconds;

bool RunDirectAndNewNames()
{
    if (!RunDirect())
        return false;
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    int names = NewNames(kNewNamesFolder);
    QueryPerformanceCounter(&end);
    newNamesSeconds.push_back(static_cast<double>(end.QuadPart - start.QuadPart) /
                              static_cast<double>(frequency.QuadPart));
    return names == setFiles;
}

typedef bool (*Run)();

struct Contender {
    const char* label;
    Run run;
};

const int kNone = -1;
const int kBackup = 0;
const int kAutomaticBackup = 1;
const int kFull = 2;
const int kDirect = 3;
const int kWalk = 4;
const int kRestore = 5;
const int kGenerationRestore = 6;
const int kFullRestore = 7;
const int kDirectAndNewNames = 8;
const Contender kContenders[] = {{"BackupToFolder", RunBackup},
                                 {"BackupQuietly", RunAutomaticBackup},
                                 {"full copy", RunFull},
                                 {"direct copies", RunDirect},
                                 {"metadata walk", RunWalk},
                                 {"RestoreFromFolder", RunRestore},
                                 {"RestoreFromFolder of the generation", RunGenerationRestore},
                                 {"full restore", RunFullRestore},
                                 {"direct copies and new names", RunDirectAndNewNames}};

double Timed(Run run, bool& ok)
{
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    ok = run() && ok;
    QueryPerformanceCounter(&end);
    return static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The value below which a share p of sorted values lies, between neighbours where it falls between.
double Quantile(const std::vector<double>& sorted, double p)
{
    double at = p * static_cast<double>(sorted.size() - 1);
    size_t below = static_cast<size_t>(at);
    size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (sorted[above] - sorted[below]) * (at - static_cast<double>(below));
}

struct Spread {
    double lower, median, upper;  // the quartiles
};

Spread SpreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {Quantile(values, 0.25), Quantile(values, 0.5), Quantile(values, 0.75)};
}

double Median(const std::vector<double>& values)
{
    return SpreadOf(values).median;
}

// Half the width of the 95 % confidence interval of the median of the values, free of any
// assumption on how they are spread: the k-th smallest to the k-th largest, k the largest whole
// number at most (n - 1.96 sqrt n) / 2. Below 8 values there is no such interval, and it is taken
// as unbounded.
const double kUnbounded = 1e9;
const double kConfidenceZ = 1.96;

double MedianHalfWidth(std::vector<double> values)
{
    double n = static_cast<double>(values.size());
    int k = static_cast<int>((n - kConfidenceZ * std::sqrt(n)) / 2);
    if (k < 1)
        return kUnbounded;
    std::sort(values.begin(), values.end());
    return (values[values.size() - static_cast<size_t>(k)] - values[static_cast<size_t>(k) - 1]) / 2;
}

long PeakWorkingSetKiB()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return -1;
    return static_cast<long>(counters.PeakWorkingSetSize / kKiB);
}

bool PictureCopy(Path& path, const char* name)
{
    Path folder;
    return ComposePath(folder, kBackupFolder, "\\", kPictureSubfolder) && ComposePath(path, folder, name);
}

// The path of a picture every set has; by name, since a find over the folder would add to the
// working set being measured.
bool KnownPicture(Path& path)
{
    return PictureCopy(path, kKnownPicture);
}

// Bytes in use in the process's Windows heaps, the C library's among them: what the program itself
// holds, apart from what the platform keeps on its own side.
long HeapBytesInUse()
{
    HANDLE heaps[kMaxHeaps];
    DWORD count = std::min(GetProcessHeaps(kMaxHeaps, heaps), kMaxHeaps);
    long inUse = 0;
    for (DWORD i = 0; i < count; ++i) {
        PROCESS_HEAP_ENTRY entry = {};
        HeapLock(heaps[i]);
        while (HeapWalk(heaps[i], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                inUse += static_cast<long>(entry.cbData);
        HeapUnlock(heaps[i]);
    }
    return inUse;
}

// Peak working set after one backup of each set, in a process that has done nothing else yet.
struct Growth {
    long workingSetKiB;
    long heapBytes;
};

bool ProbeWorkingSets(const char* root, Growth& growth)
{
    long peaks[kSetCount], heaps[kSetCount];
    for (int i = 0; i < kSetCount; ++i) {
        // Taken out first, so that the backup shows it really copied the pictures.
        Path picture;
        if (!UseSet(root, kSets[i]) || !KnownPicture(picture) || !DeleteFileA(picture) || !RunBackup()) {
            std::fprintf(stderr, "BackupToFolder could not back up set %s\n", kSets[i]);
            return false;
        }
        peaks[i] = PeakWorkingSetKiB();
        heaps[i] = HeapBytesInUse();
        if (GetFileAttributesA(picture) == INVALID_FILE_ATTRIBUTES) {
            std::fprintf(stderr, "BackupToFolder copied no pictures of set %s\n", kSets[i]);
            return false;
        }
    }
    growth.workingSetKiB = peaks[1] - peaks[0];
    growth.heapBytes = heaps[1] - heaps[0];
    std::printf("peak working set, BackupToFolder: after S %ld KiB, after X %ld KiB (growth %ld KiB); "
                "Windows heaps in use after S %ld bytes, after X %ld bytes\n",
                peaks[0], peaks[1], growth.workingSetKiB, heaps[0], heaps[1]);
    std::fflush(stdout);
    return peaks[0] > 0;
}

// Deletes folder and everything under it; false when anything stayed.
bool DeleteTree(const char* folder)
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

// How a phase sets up each pass's state, and checks what the product left, outside the timed part.
typedef bool (*Step)();

bool EarlierBackupsFolder(Path& folder)
{
    Path prefix;
    return ComposePath(prefix, kBackupFolder, "\\") && ComposePath(folder, prefix, kEarlierBackupsFolder);
}

// The entries of the folder of generations, or 0 when there is none.
int GenerationCount()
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
bool NoEarlierBackups()
{
    Path folder;
    if (!EarlierBackupsFolder(folder))
        return false;
    if (GetFileAttributesA(folder) == INVALID_FILE_ATTRIBUTES || DeleteTree(folder))
        return true;
    std::fprintf(stderr, "cannot empty %s\n", folder);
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
int generationsBefore = 0;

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
FILETIME passWriteTime;  // what the host "wrote" before the current pass

// Later than any time given before, as a host's writes are.
void NextWriteTime()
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
bool Rewrite(const char* folder, const char* name)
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

bool ForEachFile(const char* folder, FileAction act)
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

bool RewriteFile(const char* folder, const WIN32_FIND_DATAA& entry, int)
{
    return Rewrite(folder, entry.cFileName);
}

bool NoNewNamesFolder()
{
    if (GetFileAttributesA(kNewNamesFolder) == INVALID_FILE_ATTRIBUTES || DeleteTree(kNewNamesFolder))
        return true;
    std::fprintf(stderr, "cannot empty %s\n", kNewNamesFolder);
    return false;
}

bool EverySourceRewritten()
{
    NextWriteTime();
    return NoEarlierBackups() && NoNewNamesFolder() && ForEachFile(homeDir, RewriteFile) && ForEachFile(portraitDir, RewriteFile) &&
           ForEachFile(lineageDir, RewriteFile);
}

// One picture in a hundred rewritten, and one in a hundred new to the backup: its copy is gone.
const int kChurnEvery = 100;

bool ChurnPicture(const char* folder, const WIN32_FIND_DATAA& entry, int index)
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

// Every pass of a restore phase leaves the host equal to the backup.
bool HostEqualsBackup()
{
    return NoSafetyCopies();
}

bool RewriteEveryHundredth(const char* folder, const WIN32_FIND_DATAA& entry, int index)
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

FolderListing* hostCopies = nullptr;        // the backup's pictures, while a check walks the host's
FolderListing* generationCopies = nullptr;  // the generation's pictures, while a check walks the host's

bool MatchesItsCopy(const char*, const WIN32_FIND_DATAA& entry, int)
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
bool MatchesItsEarlierCopy(const char*, const WIN32_FIND_DATAA& entry, int)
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

// The figures of the last line, in its order, each the product's time over a yardstick's.
enum FigureId {
    kCostS,
    kCostX,
    kCostNamesS,
    kCostNamesX,
    kCostFirstS,
    kRepeatX,
    kLimitX,
    kChurnX,
    kAutomaticX,
    kRestoreX,
    kRestoreChurnX,
    kRestoreGenerationX,
    kFigureCount
};
const int kShownOnly = -1;  // a ratio printed with its phase, not a figure of its own

struct Figure {
    const char* name;
    double target;      // at most
    double steadiness;  // at most this far from the median, its 95 % confidence interval, ends the rounds
    const char* format;
};
// The automatic backup's target is the churn's figure and this much more: it does the same work.
const double kAutomaticOverChurn = 0.02;
const Figure kFigures[kFigureCount] = {
    {"cost_S", 1.3, 0.03, "%.2f"},       {"cost_X", 1.3, 0.03, "%.2f"},
    {"cost_names_S", 1.5, 0.03, "%.2f"}, {"cost_names_X", 1.5, 0.03, "%.2f"},
    {"cost_first_S", 1.3, 0.03, "%.2f"}, {"repeat_X", 0.05, 0.003, "%.3f"},
    {"limit_X", 1.3, 0.03, "%.2f"},      {"churn_X", 0.1, 0.01, "%.3f"},
    {"auto_X", 0.0, 0.01, "%.3f"},       {"restore_X", 0.05, 0.003, "%.3f"},
    {"restore_churn_X", 0.15, 0.005, "%.3f"}, {"restore_generation_X", 0.15, 0.01, "%.3f"}};

struct Yardstick {
    int contender;     // kNone where a phase has only one
    int figure;        // what the product's time over this one's yields
    int fewestRounds;  // before which no ratio counts as steady
    int mostRounds;    // where the rounds stop though the ratio is not yet steady
};

// A phase: one set, how each pass's state is set up, the product, what is checked after each of
// its passes, and its yardsticks.
const int kMaxYardsticks = 2;
struct PhaseRow {
    const char* name;
    int set;
    const char* state;
    Step prepare;
    int product;
    Step check;  // null when there is nothing to check
    bool warmUp;  // one untimed pass of each first: the first pass over a set meets cold caches
    Yardstick yardsticks[kMaxYardsticks];
};

const Yardstick kNoYardstick = {kNone, kShownOnly, 0, 0};
const int kFewestRounds = 8;  // the fewest for which the median has a confidence interval

// In this order: each phase starts from the backup folder that the one before left, the restore of
// the generation from the one that the last churn made, and the other restores from a backup equal
// to the host. The most rounds by what a round costs, so that the whole bench takes under half an
// hour: a round of S changed takes 8 s, of the churn and the automatic backup 16 s.
// A backup of X with every file changed keeps 20,000 copies in a new generation, and under Wine
// each new name in a folder costs a read of that folder: minutes a pass, the yardstick of those
// names as long, so one pass only, and no untimed one before it.
const PhaseRow kPhases[] = {
    {"S changed", kSetS, "every host file written since the earlier backup", EverySourceRewritten, kBackup,
     nullptr, true, {{kDirect, kCostS, kFewestRounds, 16}, {kDirectAndNewNames, kCostNamesS, kFewestRounds, 16}}},
    {"X changed", kSetX, "every host file written since the earlier backup", EverySourceRewritten, kBackup,
     nullptr, false, {{kDirect, kCostX, 1, 1}, {kDirectAndNewNames, kCostNamesX, 1, 1}}},
    {"X repeat", kSetX, "nothing written since a complete earlier backup", NothingChanged, kBackup,
     NoGenerationMade, true, {{kWalk, kLimitX, kFewestRounds, 40}, {kFull, kRepeatX, kFewestRounds, 24}}},
    {"X churn", kSetX, "1 % of the pictures rewritten and 1 % new since the earlier backup", PicturesChurned,
     kBackup, nullptr, true, {{kFull, kChurnX, kFewestRounds, 20}, kNoYardstick}},
    {"X restore of the generation before the churn", kSetX, "the host as the newest backup",
     HostAsNewestBackup, kGenerationRestore, HostMatchesGeneration, true,
     {{kFullRestore, kRestoreGenerationX, kFewestRounds, 16}, kNoYardstick}},
    {"X automatic", kSetX, "the core set and 1 % of the pictures rewritten, 1 % new, since the earlier backup",
     SavedWithChurn, kAutomaticBackup, nullptr, true, {{kFull, kAutomaticX, kFewestRounds, 20}, kNoYardstick}},
    {"X restore unchanged", kSetX, "the host equal to the backup", HostEqualsBackup, kRestore, HostMatchesBackup,
     true, {{kFullRestore, kRestoreX, kFewestRounds, 24}, kNoYardstick}},
    {"X restore after churn", kSetX, "1 % of the host's pictures rewritten since the backup",
     HostPicturesChurned, kRestore, HostMatchesBackup, true,
     {{kFullRestore, kRestoreChurnX, kFewestRounds, 24}, kNoYardstick}},
    {"S first", kSetS, "no backup folder yet", NoBackupFolder, kBackup, nullptr, true,
     {{kDirect, kCostFirstS, kFewestRounds, 24}, kNoYardstick}},
};

// Each yardstick's times beside the product's of the same rounds, in seconds.
struct Pairs {
    std::vector<double> product;
    std::vector<double> yardstick;
};
struct Timings {
    Pairs pairs[kMaxYardsticks];
};

const int kProductSlot = -1;  // a slot of a round: the product, or the index of a yardstick
const int kMaxPasses = kMaxYardsticks + 1;

int ContenderIn(const PhaseRow& phase, int slot)
{
    return slot == kProductSlot ? phase.product : phase.yardsticks[slot].contender;
}

bool Pass(const PhaseRow& phase, int slot, double& seconds)
{
    const Contender& contender = kContenders[ContenderIn(phase, slot)];
    bool ok = phase.prepare();
    seconds = ok ? Timed(contender.run, ok) : 0;
    if (ok && slot == kProductSlot && phase.check)
        ok = phase.check();
    if (!ok)
        std::fprintf(stderr, "%s: %s failed\n", phase.name, contender.label);
    return ok;
}

std::vector<double> RatiosOf(const Pairs& pairs)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < pairs.product.size(); ++i)
        ratios.push_back(pairs.product[i] / pairs.yardstick[i]);
    return ratios;
}

int mostRoundsAsked = 0;  // from the command line; 0 for no cap of its own

int MostRounds(const Yardstick& yardstick)
{
    int most = yardstick.mostRounds;
    return mostRoundsAsked ? std::max(yardstick.fewestRounds, std::min(most, mostRoundsAsked)) : most;
}

// A pair runs on until its median ratio is steady enough for its figure, or its rounds run out;
// always an even number of rounds, so that the yardstick ran before the product as often as after.
bool PairDue(const Yardstick& yardstick, const Pairs& pairs)
{
    if (yardstick.contender == kNone)
        return false;
    int rounds = static_cast<int>(pairs.product.size());
    if (rounds >= MostRounds(yardstick))
        return false;
    if (rounds < yardstick.fewestRounds || rounds % 2)
        return true;
    double steadiness = yardstick.figure == kShownOnly ? kUnbounded : kFigures[yardstick.figure].steadiness;
    return MedianHalfWidth(RatiosOf(pairs)) > steadiness;
}

// The product in the middle of the yardsticks due in this round, so that it runs right beside each,
// and the order turned round every other round, so that each runs before it as often as after it.
int RoundOrder(const PhaseRow& phase, int round, const Timings& timings, int order[kMaxPasses])
{
    int due[kMaxYardsticks];
    int dueCount = 0;
    for (int i = 0; i < kMaxYardsticks; ++i)
        if (PairDue(phase.yardsticks[i], timings.pairs[i]))
            due[dueCount++] = i;
    if (!dueCount)
        return 0;
    int count = 0;
    for (int i = 0; i < dueCount; ++i) {
        if (i == dueCount / 2)
            order[count++] = kProductSlot;
        order[count++] = due[i];
    }
    if (round % 2)
        std::reverse(order, order + count);
    return count;
}

// False when a pass failed; done becomes true when no pair needs another round.
bool RunRound(const PhaseRow& phase, int round, Timings& timings, bool& done)
{
    int order[kMaxPasses];
    double seconds[kMaxPasses];
    double productSeconds = 0;
    int count = RoundOrder(phase, round, timings, order);
    done = count == 0;
    if (done)
        return true;
    std::printf("%s round %d:", phase.name, round + 1);
    for (int i = 0; i < count; ++i) {
        if (!Pass(phase, order[i], seconds[i]))
            return false;
        if (order[i] == kProductSlot)
            productSeconds = seconds[i];
        std::printf("%s%s %.3f s", i ? ", " : " ", kContenders[ContenderIn(phase, order[i])].label, seconds[i]);
    }
    std::printf("\n");
    std::fflush(stdout);
    for (int i = 0; i < count; ++i) {
        if (order[i] == kProductSlot)
            continue;
        timings.pairs[order[i]].product.push_back(productSeconds);
        timings.pairs[order[i]].yardstick.push_back(seconds[i]);
    }
    return true;
}

bool RunPhase(const PhaseRow& phase, Timings& timings)
{
    double seconds;
    if (phase.warmUp && !Pass(phase, kProductSlot, seconds))
        return false;
    for (int slot = 0; phase.warmUp && slot < kMaxYardsticks; ++slot)
        if (phase.yardsticks[slot].contender != kNone && !Pass(phase, slot, seconds))
            return false;
    bool done = false;
    for (int round = 0; !done; ++round)
        if (!RunRound(phase, round, timings, done))
            return false;
    return true;
}

// The figure is the median of the rounds' own ratios, each of two passes that ran back to back, so
// that the machine's drift over the run falls out; their interquartile range shows how far it is
// to be trusted, and the confidence interval's half-width how steady the median itself is.
Spread PairedRatio(const PhaseRow& phase, const Pairs& pairs, int slot)
{
    std::vector<double> ratios = RatiosOf(pairs);
    Spread spread = SpreadOf(ratios);
    double halfWidth = MedianHalfWidth(ratios);
    std::printf("%s: %s / %s %.3f, interquartile range %.3f to %.3f (%.3f), median within ", phase.name,
                kContenders[phase.product].label, kContenders[ContenderIn(phase, slot)].label, spread.median,
                spread.lower, spread.upper, spread.upper - spread.lower);
    if (halfWidth < kUnbounded)
        std::printf("%.3f", halfWidth);
    else
        std::printf("unknown");
    std::printf(", %d rounds; medians %.3f s and %.3f s\n", static_cast<int>(ratios.size()), Median(pairs.product),
                Median(pairs.yardstick));
    return spread;
}

// Whether each figure was measured: the restore of a generation needs the composed restore.
bool measured[kFigureCount] = {};

// The median seconds of the new names of each set, or -1 before they are measured.
double newNamesMedian[kSetCount] = {-1, -1};

bool TimePhase(const char* root, const PhaseRow& phase, Spread figures[kFigureCount])
{
    Timings timings;
    newNamesSeconds.clear();
    if (!UseSet(root, kSets[phase.set]) || !RunPhase(phase, timings))
        return false;
    std::printf("%s (%s): %d files\n", phase.name, phase.state, setFiles);
    if (!newNamesSeconds.empty()) {
        newNamesMedian[phase.set] = Median(newNamesSeconds);
        std::printf("%s: the new names alone, median %.3f s of %d passes\n", phase.name,
                    newNamesMedian[phase.set], static_cast<int>(newNamesSeconds.size()));
    }
    for (int slot = 0; slot < kMaxYardsticks; ++slot) {
        const Yardstick& yardstick = phase.yardsticks[slot];
        if (yardstick.contender == kNone)
            continue;
        Spread ratio = PairedRatio(phase, timings.pairs[slot], slot);
        if (yardstick.figure != kShownOnly) {
            figures[yardstick.figure] = ratio;
            measured[yardstick.figure] = true;
        }
    }
    std::fflush(stdout);
    return true;
}

// The newest generation of the backup folder, the one that the last churn made, as a folder name.
bool FindNewestGeneration()
{
    Path prefix;
    ChainLink* links = nullptr;
    size_t count = 0;
    generationFolder[0] = '\0';
    if (!ComposePath(prefix, kBackupFolder, "\\") || !ReadGenerationChain(prefix, &links, &count) || !count) {
        std::free(links);
        return false;
    }
    size_t length = std::strlen(links[0].prefix);
    bool found = length > 1 && ComposePath(generationFolder, links[0].prefix, "");
    if (found)
        generationFolder[length - 1] = '\0';
    std::free(links);
    return found;
}

// Before the restore of a generation is timed: whether this build can restore one at all, tried
// once from the host as the newest backup holds it. A build without the composed restore takes a
// generation folder for a backup folder of its own, and refuses it for want of the core set.
bool GenerationRestores(const char* root)
{
    if (!UseSet(root, kSets[kSetX]) || !FindNewestGeneration()) {
        std::printf("X restore of the generation before the churn: no generation found\n");
        return false;
    }
    int before = errorBoxes;
    bool restores = HostAsNewestBackup() && RunQuietly(RestoreFromFolder, generationFolder) &&
                    HostMatchesGeneration();
    if (!restores) {
        std::printf("X restore of the generation before the churn (%s): not yet, this build does not restore "
                    "a generation (%d boxes)\n",
                    generationFolder, errorBoxes - before);
        std::fflush(stdout);
        // The host back as the newest backup holds it, for the phases after.
        HostAsNewestBackup();
    }
    return restores;
}

// The listing that a backup of X holds while it walks the pictures, the largest it makes.
long ListingKiB(const char* root)
{
    Path copies;
    if (!UseSet(root, kSets[kSetX]) || !ComposePath(copies, kBackupFolder, "\\", kPictureSubfolder))
        return -1;
    FolderListing* listing = ReadFolderListing(copies);
    long bytes = static_cast<long>(FolderListingBytes(listing));
    ReleaseFolderListing(listing);
    return (bytes + kKiB - 1) / kKiB;
}

// What a restore of X leaves in the Windows heaps, its listings among them: measured over a second
// restore, so that what the first call of anything allocates for good does not count.
bool ProbeRestoreHeap(const char* label, Run restore, long& growthBytes)
{
    if (!restore())
        return false;
    long before = HeapBytesInUse();
    if (!restore())
        return false;
    long after = HeapBytesInUse();
    growthBytes = after - before;
    std::printf("Windows heaps in use around a %s: before %ld bytes, after %ld bytes\n", label, before, after);
    std::fflush(stdout);
    return NoSafetyCopies();
}

// One tick of the watch of the host's core set, in microseconds: the median of batches of ticks,
// as the timer calls it, turned on and with nothing else running.
const int kTicksPerBatch = 200;
const int kTickBatches = 15;
const double kMicroseconds = 1e6;

double WatchTickMicroseconds(const char* root)
{
    if (!UseSet(root, kSets[kSetX]))
        return -1;
    SaveWatch watch = {};
    std::vector<double> perTick;
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    for (int batch = 0; batch < kTickBatches; ++batch) {
        QueryPerformanceCounter(&start);
        for (int i = 0; i < kTicksPerBatch; ++i)
            WatchTick(watch, GetTickCount(), true, false);
        QueryPerformanceCounter(&end);
        perTick.push_back(static_cast<double>(end.QuadPart - start.QuadPart) * kMicroseconds /
                          static_cast<double>(frequency.QuadPart) / kTicksPerBatch);
    }
    double median = Median(perTick);
    std::printf("one tick of the watch of the core set: %.2f us (median of %d batches of %d)\n", median,
                kTickBatches, kTicksPerBatch);
    std::fflush(stdout);
    return median;
}

int Usage()
{
    std::fprintf(stderr, "usage: hollowkeep_bench ROOT [MOST_ROUNDS]\n");
    return kExitFailed;
}

double TargetOf(int figure, const Spread figures[kFigureCount])
{
    if (figure == kAutomaticX)
        return figures[kChurnX].median + kAutomaticOverChurn;
    return kFigures[figure].target;
}

const int kGenerationPhase = 4;  // the row of kPhases that restores a generation

// The backup folders that the script laid out hold every name already, but with other times: made
// equal to the host by the full copy, which replaces them without keeping any, so that the first
// backup of each set replaces nothing.
bool EqualBackups(const char* root)
{
    for (const char* set : kSets)
        if (!UseSet(root, set) || !RunFull()) {
            std::fprintf(stderr, "cannot make the backup folder of %s equal to its host\n", set);
            return false;
        }
    return true;
}

// The yardsticks of new names themselves, in seconds, beside the figures that they enter.
void PrintNewNames()
{
    for (int set = 0; set < kSetCount; ++set) {
        if (newNamesMedian[set] < 0)
            std::printf(" names_%s=not-yet", kSets[set]);
        else
            std::printf(" names_%s=%.2f", kSets[set], newNamesMedian[set]);
    }
}

int Benchmark(const char* root)
{
    Growth growth = {};
    if (!EqualBackups(root) || !ProbeWorkingSets(root, growth))
        return kExitFailed;
    long listingKiB = ListingKiB(root);
    std::printf("listing of X's copies of pictures, held while the backup walks them: %ld KiB\n", listingKiB);
    long restoreHeapBytes = 0;
    if (!UseSet(root, kSets[kSetX]) || !ProbeRestoreHeap("restore of X", RunRestore, restoreHeapBytes))
        return kExitFailed;
    double tickMicroseconds = WatchTickMicroseconds(root);
    Spread figures[kFigureCount] = {};
    long generationHeapBytes = 0;
    bool generationHeapMeasured = false;
    for (const PhaseRow& phase : kPhases) {
        if (&phase - kPhases == kGenerationPhase) {
            if (!GenerationRestores(root))
                continue;
            if (!ProbeRestoreHeap("restore of a generation of X", RunGenerationRestore, generationHeapBytes))
                return kExitFailed;
            generationHeapMeasured = true;
        }
        if (!TimePhase(root, phase, figures))
            return kExitFailed;
    }

    // Wine keeps a searched folder's whole listing on its own side of the process (about 48 bytes an
    // entry, not given back after FindClose), and the working set counts it: 20,000 pictures put
    // 0.2 to 1 MiB there. What the program itself keeps lives in the Windows heaps, so the growth
    // target is judged there; the working set is reported beside it.
    long heapGrowthKiB = (growth.heapBytes + kKiB - 1) / kKiB;
    long restoreHeapGrowthKiB = (restoreHeapBytes + kKiB - 1) / kKiB;
    long generationHeapGrowthKiB = (generationHeapBytes + kKiB - 1) / kKiB;
    bool met = heapGrowthKiB <= kGrowthTargetKiB && restoreHeapGrowthKiB <= kGrowthTargetKiB &&
               generationHeapGrowthKiB <= kGrowthTargetKiB && listingKiB >= 0 && listingKiB <= kListingTargetKiB;
    std::printf("targets, each at most:");
    for (int i = 0; i < kFigureCount; ++i) {
        double target = TargetOf(i, figures);
        bool missed = measured[i] && figures[i].median > target;
        met = met && !missed;
        std::printf(" %s %.3f%s,", kFigures[i].name, target, measured[i] ? (missed ? " (MISSED)" : "") : " (not yet)");
    }
    std::printf(" heap growth of a backup and of a restore %ld KiB, listing %ld KiB: %s\n", kGrowthTargetKiB,
                kListingTargetKiB, met ? "met" : "MISSED");
    // Each figure with the interquartile range of its rounds' ratios beside it.
    std::printf("bench:");
    for (int i = 0; i < kFigureCount; ++i) {
        if (i == kCostNamesX + 1)
            PrintNewNames();
        std::printf(" %s=", kFigures[i].name);
        if (!measured[i]) {
            std::printf("not-yet");
            continue;
        }
        std::printf(kFigures[i].format, figures[i].median);
        std::printf("(iqr ");
        std::printf(kFigures[i].format, figures[i].upper - figures[i].lower);
        std::printf(")");
    }

    std::printf(" tick_us=%.2f ws_growth_kib=%ld heap_growth_kib=%ld restore_heap_growth_kib=%ld", tickMicroseconds,
                growth.workingSetKiB, heapGrowthKiB, restoreHeapGrowthKiB);
    if (generationHeapMeasured)
        std::printf(" generation_restore_heap_growth_kib=%ld", generationHeapGrowthKiB);
    else
        std::printf(" generation_restore_heap_growth_kib=not-yet");
    std::printf("\n");
    return met ? 0 : kExitTargetMissed;
}

}  // namespace

int main(int argc, char** argv)
{
    messageBeep = Silent;
    messageBox = AnswerBox;
    if (argc < 2 || argc > 3)
        return Usage();
    mostRoundsAsked = argc == 3 ? std::atoi(argv[2]) : 0;
    return mostRoundsAsked >= 0 ? Benchmark(argv[1]) : Usage();
}
