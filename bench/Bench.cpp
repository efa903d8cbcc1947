// Times BackupToFolder against its yardsticks on the save sets that scripts/bench lays out, in the
// phases of one table: the plain loop of the same platform calls, the full copy (every file staged
// and placed) and the direct copies of the backup before staging. Also reports the peak working set
// and the Windows heaps after a backup of each set, and the size of the listing of X's copies.
//   hollowkeep_bench ROOT [ROUNDS]       ROOT holds S\ and X\ (home, portraits, lineage, run)
//   hollowkeep_bench --plain-memory ROOT the working sets of the plain loop alone, for comparison
// Exit status: 0 targets met, 1 the benchmark could not run, 3 a target was missed.
#include "PlainBackup.h"
#include "PlainWalk.h"
#include "backup/Backup.h"
#include "backup/BackupSet.h"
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

const int kDefaultRounds = 6;  // a multiple of 6, so that every order of the three comes up as often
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

int WINAPI CountErrorBox(HWND, LPCSTR text, LPCSTR, UINT)
{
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

bool RunBackup()
{
    int before = errorBoxes;
    BackupToFolder(kBackupFolder);
    return errorBoxes == before;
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

typedef bool (*Run)();

struct Contender {
    const char* label;
    Run run;
};

const int kBackup = 0;
const int kPlain = 1;
const int kFull = 2;
const int kDirect = 3;
const Contender kContenders[] = {
    {"BackupToFolder", RunBackup}, {"plain loop", RunPlain}, {"full copy", RunFull}, {"direct copies", RunDirect}};

// A phase times three: BackupToFolder and two yardsticks, in every order of the three, so that none
// always meets the caches another left.
const int kSlotCount = 3;
const int kOrderCount = 6;
const int kOrders[kOrderCount][kSlotCount] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};

double Timed(Run run, bool& ok)
{
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    ok = run() && ok;
    QueryPerformanceCounter(&end);
    return static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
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

// How a phase sets up each pass's state, outside the timed part.
typedef bool (*Prepare)();

// Gone before every pass of the first-copy phase.
bool NoBackupFolder()
{
    if (GetFileAttributesA(kBackupFolder) == INVALID_FILE_ATTRIBUTES || DeleteTree(kBackupFolder))
        return true;
    std::fprintf(stderr, "cannot empty %s\n", kBackupFolder);
    return false;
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

// act(folder, name, index) for each file of folder, index counting files in the order of the walk.
typedef bool (*FileAction)(const char* folder, const char* name, int index);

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
                done = act(folder, entry.cFileName, index++);
        } while (done && FindNextFileA(find, &entry));
        FindClose(find);
    }
    return done;
}

bool RewriteFile(const char* folder, const char* name, int)
{
    return Rewrite(folder, name);
}

bool EverySourceRewritten()
{
    NextWriteTime();
    return ForEachFile(homeDir, RewriteFile) && ForEachFile(portraitDir, RewriteFile) &&
           ForEachFile(lineageDir, RewriteFile);
}

// One picture in a hundred rewritten, and one in a hundred new to the backup: its copy is gone.
const int kChurnEvery = 100;

bool ChurnPicture(const char* folder, const char* name, int index)
{
    Path copy;
    if (index % kChurnEvery == 0)
        return Rewrite(folder, name);
    if (index % kChurnEvery == kChurnEvery / 2)
        return PictureCopy(copy, name) && DeleteFileA(copy);
    return true;
}

bool PicturesChurned()
{
    NextWriteTime();
    return ForEachFile(portraitDir, ChurnPicture);
}

// The figures of the last line, in its order, each BackupToFolder's median over a yardstick's.
enum FigureId { kRatioS, kRatioX, kCostS, kCostX, kCostFirstS, kRepeatX, kLimitX, kChurnX, kFigureCount };
const int kShownOnly = -1;  // a ratio printed with its phase, not a figure of its own

struct Figure {
    const char* name;
    double target;  // at most
    const char* format;
};
const Figure kFigures[kFigureCount] = {
    {"ratio_S", 1.05, "%.2f"},  {"ratio_X", 1.05, "%.2f"},      {"cost_S", 1.3, "%.2f"},
    {"cost_X", 1.3, "%.2f"},    {"cost_first_S", 1.3, "%.2f"}, {"repeat_X", 0.05, "%.3f"},
    {"limit_X", 1.2, "%.2f"},   {"churn_X", 0.1, "%.3f"}};

// A phase: one set, how each pass's state is set up, BackupToFolder and its two yardsticks, and the
// figure that BackupToFolder over each yardstick yields.
struct PhaseRow {
    const char* name;
    int set;
    const char* state;
    Prepare prepare;
    int roundsFactor;  // times the rounds asked for: quick or noisy phases get more
    int yardsticks[kSlotCount - 1];
    int figures[kSlotCount - 1];
};

// In this order: each phase starts from the backup folder that the one before left. A pass over S
// takes a sixth of one over X and varies more, and first copies into an empty folder vary the most.
const PhaseRow kPhases[] = {
    {"S changed", kSetS, "every host file written since the earlier backup", EverySourceRewritten, 3,
     {kPlain, kDirect}, {kRatioS, kCostS}},
    {"X changed", kSetX, "every host file written since the earlier backup", EverySourceRewritten, 1,
     {kPlain, kDirect}, {kRatioX, kCostX}},
    {"X repeat", kSetX, "nothing written since a complete earlier backup", NothingChanged, 1, {kPlain, kFull},
     {kLimitX, kRepeatX}},
    {"X churn", kSetX, "1 % of the pictures rewritten and 1 % new since the earlier backup", PicturesChurned, 1,
     {kPlain, kFull}, {kShownOnly, kChurnX}},
    {"S first", kSetS, "no backup folder yet", NoBackupFolder, 2, {kPlain, kDirect}, {kShownOnly, kCostFirstS}},
};

// Times in seconds by slot: BackupToFolder first, then the row's yardsticks.
struct Timings {
    std::vector<double> seconds[kSlotCount];
};

int ContenderIn(const PhaseRow& phase, int slot)
{
    return slot == 0 ? kBackup : phase.yardsticks[slot - 1];
}

bool Pass(const PhaseRow& phase, int slot, double& seconds)
{
    const Contender& contender = kContenders[ContenderIn(phase, slot)];
    bool ok = phase.prepare();
    seconds = ok ? Timed(contender.run, ok) : 0;
    if (!ok)
        std::fprintf(stderr, "%s: %s failed\n", phase.name, contender.label);
    return ok;
}

void PrintRound(const PhaseRow& phase, const Timings& timings, int round)
{
    std::printf("%s round %d:", phase.name, round + 1);
    for (int slot = 0; slot < kSlotCount; ++slot)
        std::printf("%s%s %.3f s", slot ? ", " : " ", kContenders[ContenderIn(phase, slot)].label,
                    timings.seconds[slot].back());
    std::printf("\n");
    std::fflush(stdout);
}

bool RunPhase(const PhaseRow& phase, int rounds, Timings& timings)
{
    double seconds;
    // One untimed pass of each first: the first pass over a set meets cold caches, whichever runs it.
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (!Pass(phase, slot, seconds))
            return false;
    }
    for (int round = 0; round < rounds; ++round) {
        for (int slot : kOrders[round % kOrderCount]) {
            if (!Pass(phase, slot, seconds))
                return false;
            timings.seconds[slot].push_back(seconds);
        }
        PrintRound(phase, timings, round);
    }
    return true;
}

// The ratio of the medians is the figure; the median of the rounds' own ratios, whose passes ran
// close together, is shown beside it as a check on the machine's drift over the run.
double Ratio(const PhaseRow& phase, const Timings& timings, int slot)
{
    const std::vector<double>& top = timings.seconds[0];
    const std::vector<double>& bottom = timings.seconds[slot];
    std::vector<double> roundRatios;
    for (size_t i = 0; i < top.size(); ++i)
        roundRatios.push_back(top[i] / bottom[i]);
    double ratio = Median(top) / Median(bottom);
    std::printf("%s: %s / %s %.3f (median of the rounds' ratios %.3f)\n", phase.name, kContenders[kBackup].label,
                kContenders[ContenderIn(phase, slot)].label, ratio, Median(roundRatios));
    return ratio;
}

void PrintMedians(const PhaseRow& phase, const Timings& timings, int rounds)
{
    std::printf("%s (%s): %d files, %d rounds, medians:", phase.name, phase.state, setFiles, rounds);
    for (int slot = 0; slot < kSlotCount; ++slot)
        std::printf("%s%s %.3f s", slot ? ", " : " ", kContenders[ContenderIn(phase, slot)].label,
                    Median(timings.seconds[slot]));
    std::printf("\n");
}

bool TimePhase(const char* root, const PhaseRow& phase, int rounds, double figures[kFigureCount])
{
    Timings timings;
    rounds *= phase.roundsFactor;
    if (!UseSet(root, kSets[phase.set]) || !RunPhase(phase, rounds, timings))
        return false;
    PrintMedians(phase, timings, rounds);
    for (int slot = 1; slot < kSlotCount; ++slot) {
        double ratio = Ratio(phase, timings, slot);
        if (phase.figures[slot - 1] != kShownOnly)
            figures[phase.figures[slot - 1]] = ratio;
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
    double figures[kFigureCount] = {};
    for (const PhaseRow& phase : kPhases)
        if (!TimePhase(root, phase, rounds, figures))
            return kExitFailed;

    // Wine keeps a searched folder's whole listing on its own side of the process (about 48 bytes an
    // entry, not given back after FindClose), and the working set counts it: 20,000 pictures put
    // 0.2 to 1 MiB there, the same for the plain loop. What the program itself keeps lives in the
    // Windows heaps, so the growth target is judged there; the working set is reported beside it.
    long heapGrowthKiB = (growth.heapBytes + kKiB - 1) / kKiB;
    bool met = heapGrowthKiB <= kGrowthTargetKiB && listingKiB >= 0 && listingKiB <= kListingTargetKiB;
    std::printf("targets, each at most:");
    for (const Figure& figure : kFigures) {
        double value = figures[&figure - kFigures];
        met = met && value <= figure.target;
        std::printf(" %s %.2f%s,", figure.name, figure.target, value <= figure.target ? "" : " (MISSED)");
    }
    std::printf(" heap growth %ld KiB, listing %ld KiB: %s\n", kGrowthTargetKiB, kListingTargetKiB,
                met ? "met" : "MISSED");
    std::printf("bench:");
    for (const Figure& figure : kFigures) {
        std::printf(" %s=", figure.name);
        std::printf(figure.format, figures[&figure - kFigures]);
    }
    std::printf(" ws_growth_kib=%ld heap_growth_kib=%ld\n", growth.workingSetKiB, heapGrowthKiB);
    return met ? 0 : kExitTargetMissed;
}

}  // namespace

int main(int argc, char** argv)
{
    messageBeep = Silent;
    messageBox = CountErrorBox;
    Growth growth = {};
    if (argc == 3 && std::strcmp(argv[1], "--plain-memory") == 0)
        return ProbeWorkingSets(argv[2], RunPlain, "plain loop", growth) ? 0 : kExitFailed;
    if (argc < 2 || argc > 3)
        return Usage();
    int rounds = argc == 3 ? std::atoi(argv[2]) : kDefaultRounds;
    return rounds > 0 ? Benchmark(argv[1], rounds) : Usage();
}
