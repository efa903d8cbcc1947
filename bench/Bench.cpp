// Times BackupToFolder and RestoreFromFolder against their yardsticks on the save sets that
// scripts/bench lays out, in the phases of one table: the plain loop of the same platform calls,
// the full copy (every file staged and placed), the direct copies of the backup before staging, and
// the restore of every file. Also reports the peak working set and the Windows heaps after a backup
// of each set, and the size of the listing of X's copies.
//   hollowkeep_bench ROOT [ROUNDS]       ROOT holds S\ and X\ (home, portraits, lineage, run)
//   hollowkeep_bench --plain-memory ROOT the working sets of the plain loop alone, for comparison
// Exit status: 0 targets met, 1 the benchmark could not run, 3 a target was missed.
#include "PlainBackup.h"
#include "PlainWalk.h"
#include "backup/Backup.h"
#include "backup/BackupSet.h"
#include "backup/Restore.h"
#include "fileops/FolderListing.h"
#include "host/HostSettings.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const int kDefaultRounds = 6;  // even, so that each yardstick runs before the product as often as after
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

bool RunQuietly(Operation operation)
{
    int before = errorBoxes;
    operation(kBackupFolder);
    return errorBoxes == before;
}

bool RunBackup()
{
    return RunQuietly(BackupToFolder);
}

bool RunRestore()
{
    return RunQuietly(RestoreFromFolder);
}

// Every yardstick must leave every file of the set in place, and the same number as the others.
bool CountedAll(int files)
{
    bool same = files > 0 && (setFiles == 0 || files == setFiles);
    setFiles = files;
    return same;
}

bool RunPlain()
{
    return CountedAll(PlainBackup(kBackupFolder, Copies::Changed));
}

bool RunFull()
{
    return CountedAll(PlainBackup(kBackupFolder, Copies::All));
}

bool RunDirect()
{
    return CountedAll(DirectBackup(kBackupFolder));
}

bool RunFullRestore()
{
    return CountedAll(FullRestore(kBackupFolder));
}

typedef bool (*Run)();

struct Contender {
    const char* label;
    Run run;
};

const int kNone = -1;
const int kBackup = 0;
const int kPlain = 1;
const int kFull = 2;
const int kDirect = 3;
const int kRestore = 4;
const int kFullRestore = 5;
const Contender kContenders[] = {{"BackupToFolder", RunBackup}, {"plain loop", RunPlain},
                                 {"full copy", RunFull},        {"direct copies", RunDirect},
                                 {"RestoreFromFolder", RunRestore}, {"full restore", RunFullRestore}};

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

bool ProbeWorkingSets(const char* root, Run run, const char* label, Growth& growth)
{
    long peaks[kSetCount], heaps[kSetCount];
    for (int i = 0; i < kSetCount; ++i) {
        // Taken out first, so that the backup shows it really copied the pictures.
        Path picture;
        if (!UseSet(root, kSets[i]) || !KnownPicture(picture) || !DeleteFileA(picture) || !run()) {
            std::fprintf(stderr, "%s could not back up set %s\n", label, kSets[i]);
            return false;
        }
        peaks[i] = PeakWorkingSetKiB();
        heaps[i] = HeapBytesInUse();
        if (GetFileAttributesA(picture) == INVALID_FILE_ATTRIBUTES) {
            std::fprintf(stderr, "%s copied no pictures of set %s\n", label, kSets[i]);
            return false;
        }
    }
    growth.workingSetKiB = peaks[1] - peaks[0];
    growth.heapBytes = heaps[1] - heaps[0];
    std::printf("peak working set, %s: after S %ld KiB, after X %ld KiB (growth %ld KiB); "
                "Windows heaps in use after S %ld bytes, after X %ld bytes\n",
                label, peaks[0], peaks[1], growth.workingSetKiB, heaps[0], heaps[1]);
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

// Every pass leaves a complete backup of the set, and nothing else writes between passes.
bool NothingChanged()
{
    return true;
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

bool EverySourceRewritten()
{
    NextWriteTime();
    return ForEachFile(homeDir, RewriteFile) && ForEachFile(portraitDir, RewriteFile) &&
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
    return ForEachFile(portraitDir, ChurnPicture);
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

FolderListing* hostCopies = nullptr;  // the backup's pictures, while HostMatchesBackup walks the host's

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

// The figures of the last line, in its order, each the product's time over a yardstick's.
enum FigureId {
    kRatioS,
    kRatioX,
    kCostS,
    kCostX,
    kCostFirstS,
    kRepeatX,
    kLimitX,
    kChurnX,
    kRestoreX,
    kRestoreChurnX,
    kFigureCount
};
const int kShownOnly = -1;  // a ratio printed with its phase, not a figure of its own

struct Figure {
    const char* name;
    double target;  // at most
    const char* format;
};
const Figure kFigures[kFigureCount] = {
    {"ratio_S", 1.05, "%.2f"},   {"ratio_X", 1.05, "%.2f"},          {"cost_S", 1.3, "%.2f"},
    {"cost_X", 1.3, "%.2f"},     {"cost_first_S", 1.3, "%.2f"},      {"repeat_X", 0.05, "%.3f"},
    {"limit_X", 1.2, "%.2f"},    {"churn_X", 0.1, "%.3f"},           {"restore_X", 0.05, "%.3f"},
    {"restore_churn_X", 0.15, "%.3f"}};

struct Yardstick {
    int contender;     // kNone where a phase has only one
    int figure;        // what the product's time over this one's yields
    int roundsFactor;  // times the rounds asked for: quick or noisy pairs get more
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
    Yardstick yardsticks[kMaxYardsticks];
};

const Yardstick kNoYardstick = {kNone, kShownOnly, 0};

// In this order: each phase starts from the backup folder that the one before left, and the
// restores from a backup equal to the host. Rounds by how much a pair's ratio varied from round to
// round, so that two runs agree within 0.03: the repeat over the plain loop (a tenth of a second a
// pass) and the churn over the full copy (its backups now and then half as long again) the most.
const PhaseRow kPhases[] = {
    {"S changed", kSetS, "every host file written since the earlier backup", EverySourceRewritten, kBackup,
     nullptr, {{kPlain, kRatioS, 5}, {kDirect, kCostS, 5}}},
    {"X changed", kSetX, "every host file written since the earlier backup", EverySourceRewritten, kBackup,
     nullptr, {{kPlain, kRatioX, 7}, {kDirect, kCostX, 7}}},
    {"X repeat", kSetX, "nothing written since a complete earlier backup", NothingChanged, kBackup, nullptr,
     {{kPlain, kLimitX, 20}, {kFull, kRepeatX, 2}}},
    {"X churn", kSetX, "1 % of the pictures rewritten and 1 % new since the earlier backup", PicturesChurned,
     kBackup, nullptr, {{kPlain, kShownOnly, 2}, {kFull, kChurnX, 24}}},
    {"X restore unchanged", kSetX, "the host equal to the backup", HostEqualsBackup, kRestore, HostMatchesBackup,
     {{kFullRestore, kRestoreX, 3}, kNoYardstick}},
    {"X restore after churn", kSetX, "1 % of the host's pictures rewritten since the backup",
     HostPicturesChurned, kRestore, HostMatchesBackup, {{kFullRestore, kRestoreChurnX, 3}, kNoYardstick}},
    {"S first", kSetS, "no backup folder yet", NoBackupFolder, kBackup, nullptr,
     {{kPlain, kShownOnly, 8}, {kDirect, kCostFirstS, 8}}},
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

int RoundsOf(const Yardstick& yardstick, int rounds)
{
    return yardstick.contender == kNone ? 0 : yardstick.roundsFactor * rounds;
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

// The product in the middle of the yardsticks due in this round, so that it runs right beside each,
// and the order turned round every other round, so that each runs before it as often as after it.
int RoundOrder(const PhaseRow& phase, int round, int rounds, int order[kMaxPasses])
{
    int due[kMaxYardsticks];
    int dueCount = 0;
    for (int i = 0; i < kMaxYardsticks; ++i)
        if (round < RoundsOf(phase.yardsticks[i], rounds))
            due[dueCount++] = i;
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

bool RunRound(const PhaseRow& phase, int round, int rounds, Timings& timings)
{
    int order[kMaxPasses];
    double seconds[kMaxPasses];
    double productSeconds = 0;
    int count = RoundOrder(phase, round, rounds, order);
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

int PhaseRounds(const PhaseRow& phase, int rounds)
{
    int most = 0;
    for (const Yardstick& yardstick : phase.yardsticks)
        most = std::max(most, RoundsOf(yardstick, rounds));
    return most;
}

bool RunPhase(const PhaseRow& phase, int rounds, Timings& timings)
{
    double seconds;
    // One untimed pass of each first: the first pass over a set meets cold caches, whichever runs it.
    if (!Pass(phase, kProductSlot, seconds))
        return false;
    for (int slot = 0; slot < kMaxYardsticks; ++slot)
        if (phase.yardsticks[slot].contender != kNone && !Pass(phase, slot, seconds))
            return false;
    for (int round = 0; round < PhaseRounds(phase, rounds); ++round)
        if (!RunRound(phase, round, rounds, timings))
            return false;
    return true;
}

// The figure is the median of the rounds' own ratios, each of two passes that ran back to back, so
// that the machine's drift over the run falls out; their interquartile range shows how far it is
// to be trusted.
Spread PairedRatio(const PhaseRow& phase, const Pairs& pairs, int slot)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < pairs.product.size(); ++i)
        ratios.push_back(pairs.product[i] / pairs.yardstick[i]);
    Spread spread = SpreadOf(ratios);
    std::printf("%s: %s / %s %.3f, interquartile range %.3f to %.3f (%.3f), %d rounds; medians %.3f s and %.3f s\n",
                phase.name, kContenders[phase.product].label, kContenders[ContenderIn(phase, slot)].label,
                spread.median, spread.lower, spread.upper, spread.upper - spread.lower,
                static_cast<int>(ratios.size()), Median(pairs.product), Median(pairs.yardstick));
    return spread;
}

bool TimePhase(const char* root, const PhaseRow& phase, int rounds, Spread figures[kFigureCount])
{
    Timings timings;
    if (!UseSet(root, kSets[phase.set]) || !RunPhase(phase, rounds, timings))
        return false;
    std::printf("%s (%s): %d files\n", phase.name, phase.state, setFiles);
    for (int slot = 0; slot < kMaxYardsticks; ++slot) {
        const Yardstick& yardstick = phase.yardsticks[slot];
        if (yardstick.contender == kNone)
            continue;
        Spread ratio = PairedRatio(phase, timings.pairs[slot], slot);
        if (yardstick.figure != kShownOnly)
            figures[yardstick.figure] = ratio;
    }
    std::fflush(stdout);
    return true;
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
bool ProbeRestoreHeap(const char* root, long& growthBytes)
{
    if (!UseSet(root, kSets[kSetX]) || !RunRestore())
        return false;
    long before = HeapBytesInUse();
    if (!RunRestore())
        return false;
    long after = HeapBytesInUse();
    growthBytes = after - before;
    std::printf("Windows heaps in use around a restore of X: before %ld bytes, after %ld bytes\n", before, after);
    return true;
}

int Usage()
{
    std::fprintf(stderr, "usage: hollowkeep_bench ROOT [ROUNDS] | hollowkeep_bench --plain-memory ROOT\n");
    return kExitFailed;
}

int Benchmark(const char* root, int rounds)
{
    Growth growth = {};
    if (!ProbeWorkingSets(root, RunBackup, "BackupToFolder", growth))
        return kExitFailed;
    long listingKiB = ListingKiB(root);
    std::printf("listing of X's copies of pictures, held while the backup walks them: %ld KiB\n", listingKiB);
    long restoreHeapBytes = 0;
    if (!ProbeRestoreHeap(root, restoreHeapBytes))
        return kExitFailed;
    Spread figures[kFigureCount] = {};
    for (const PhaseRow& phase : kPhases)
        if (!TimePhase(root, phase, rounds, figures))
            return kExitFailed;

    // Wine keeps a searched folder's whole listing on its own side of the process (about 48 bytes an
    // entry, not given back after FindClose), and the working set counts it: 20,000 pictures put
    // 0.2 to 1 MiB there, the same for the plain loop. What the program itself keeps lives in the
    // Windows heaps, so the growth target is judged there; the working set is reported beside it.
    long heapGrowthKiB = (growth.heapBytes + kKiB - 1) / kKiB;
    long restoreHeapGrowthKiB = (restoreHeapBytes + kKiB - 1) / kKiB;
    bool met = heapGrowthKiB <= kGrowthTargetKiB && restoreHeapGrowthKiB <= kGrowthTargetKiB && listingKiB >= 0 &&
               listingKiB <= kListingTargetKiB;
    std::printf("targets, each at most:");
    for (const Figure& figure : kFigures) {
        double value = figures[&figure - kFigures].median;
        met = met && value <= figure.target;
        std::printf(" %s %.2f%s,", figure.name, figure.target, value <= figure.target ? "" : " (MISSED)");
    }
    std::printf(" heap growth of a backup and of a restore %ld KiB, listing %ld KiB: %s\n", kGrowthTargetKiB,
                kListingTargetKiB, met ? "met" : "MISSED");
    // Each figure with the interquartile range of its rounds' ratios beside it.
    std::printf("bench:");
    for (const Figure& figure : kFigures) {
        const Spread& spread = figures[&figure - kFigures];
        std::printf(" %s=", figure.name);
        std::printf(figure.format, spread.median);
        std::printf("(iqr ");
        std::printf(figure.format, spread.upper - spread.lower);
        std::printf(")");
    }
    std::printf(" ws_growth_kib=%ld heap_growth_kib=%ld restore_heap_growth_kib=%ld\n", growth.workingSetKiB,
                heapGrowthKiB, restoreHeapGrowthKiB);
    return met ? 0 : kExitTargetMissed;
}

}  // namespace

int main(int argc, char** argv)
{
    messageBeep = Silent;
    messageBox = AnswerBox;
    Growth growth = {};
    if (argc == 3 && std::strcmp(argv[1], "--plain-memory") == 0)
        return ProbeWorkingSets(argv[2], RunPlain, "plain loop", growth) ? 0 : kExitFailed;
    if (argc < 2 || argc > 3)
        return Usage();
    int rounds = argc == 3 ? std::atoi(argv[2]) : kDefaultRounds;
    return rounds > 0 ? Benchmark(argv[1], rounds) : Usage();
}
