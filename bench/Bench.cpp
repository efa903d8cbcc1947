// Times BackupToFolder against two yardsticks on the save sets that scripts/bench lays out: the
// plain loop of the same platform calls, and the direct copies of the backup before staging. Also
// reports the peak working set and the Windows heaps after a backup of each set.
//   hollowkeep_bench ROOT [ROUNDS]       ROOT holds S\ and X\ (home, portraits, lineage, run)
//   hollowkeep_bench --plain-memory ROOT the working sets of the plain loop alone, for comparison
// Exit status: 0 targets met, 1 the benchmark could not run, 3 a target was missed.
#include "PlainBackup.h"
#include "PlainWalk.h"
#include "backup/Backup.h"
#include "backup/BackupSet.h"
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
const double kRatioTarget = 1.05;  // BackupToFolder against the plain loop
const double kCostTarget = 1.3;    // BackupToFolder against the direct copies
const long kGrowthTargetKiB = 64;
const long kKiB = 1024;
const int kSetCount = 2;
const char* const kSets[kSetCount] = {"S", "X"};
const int kSetS = 0;
const int kSetX = 1;
// A pass over S takes a sixth of one over X and varies more with the machine's other work, so S
// gets more rounds for the same confidence at little cost.
const int kRoundsFactor[kSetCount] = {3, 1};
// First copies into an empty folder vary the most of all; S's take a few seconds a pass.
const int kFirstCopyRoundsFactor = 2;
const char kBackupFolder[] = "AUTOSAVE";
const char kHostKey[] = "Software\\Harrowick\\Quorvane\\1.0";
const char kKnownPicture[] = "0000.qpt";  // see make-save-sets.pl
const int kExitFailed = 1;
const int kExitTargetMissed = 3;

const DWORD kMaxHeaps = 64;

int errorBoxes = 0;
int setFiles = 0;  // what a yardstick copied from the current set, once one has run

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

// Both yardsticks must copy every file of the set, and the same number as each other.
bool CountedAll(int files)
{
    bool same = files > 0 && (setFiles == 0 || files == setFiles);
    setFiles = files;
    return same;
}

bool RunPlain()
{
    return CountedAll(PlainBackup(kBackupFolder));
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

const int kContenderCount = 3;
const int kBackup = 0;
const int kPlain = 1;
const int kDirect = 2;
const Contender kContenders[kContenderCount] = {
    {"BackupToFolder", RunBackup}, {"plain loop", RunPlain}, {"direct copies", RunDirect}};

// Every order of the three, so that none always meets the caches another left.
const int kOrderCount = 6;
const int kOrders[kOrderCount][kContenderCount] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};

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

// The path of a picture every set has; by name, since a find over the folder would add to the
// working set being measured.
bool KnownPicture(Path& path)
{
    Path folder;
    return ComposePath(folder, kBackupFolder, "\\", kPictureSubfolder) && ComposePath(path, folder, kKnownPicture);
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

// Gone before every pass of the first-copy phase, outside the timed part.
bool NoBackupFolder()
{
    if (GetFileAttributesA(kBackupFolder) == INVALID_FILE_ATTRIBUTES || DeleteTree(kBackupFolder))
        return true;
    std::fprintf(stderr, "cannot empty %s\n", kBackupFolder);
    return false;
}

typedef bool (*Prepare)();

// One phase: the three over the rounds in turning orders, each pass after an untimed prepare (or
// none). Times in seconds, by contender.
struct Phase {
    const char* name;
    int rounds;
    Prepare prepare;
    std::vector<double> seconds[kContenderCount];
};

bool Pass(const Phase& phase, int contender, double& seconds)
{
    bool ok = !phase.prepare || phase.prepare();
    seconds = ok ? Timed(kContenders[contender].run, ok) : 0;
    if (!ok)
        std::fprintf(stderr, "%s: %s failed\n", phase.name, kContenders[contender].label);
    return ok;
}

void PrintRound(const Phase& phase, int round)
{
    std::printf("%s round %d:", phase.name, round + 1);
    for (int c = 0; c < kContenderCount; ++c)
        std::printf("%s%s %.3f s", c ? ", " : " ", kContenders[c].label, phase.seconds[c].back());
    std::printf("\n");
    std::fflush(stdout);
}

bool RunPhase(Phase& phase)
{
    double seconds;
    // One untimed pass of each first: the first pass over a set meets cold caches, whichever runs it.
    for (int c = 0; c < kContenderCount; ++c) {
        if (!Pass(phase, c, seconds))
            return false;
    }
    for (int round = 0; round < phase.rounds; ++round) {
        for (int c : kOrders[round % kOrderCount]) {
            if (!Pass(phase, c, seconds))
                return false;
            phase.seconds[c].push_back(seconds);
        }
        PrintRound(phase, round);
    }
    return true;
}

// The passes of a round ran close together: their ratio is the least touched by the machine's
// drift over the run, so the median of the rounds' own ratios is the figure; the ratio of the
// two medians is shown beside it.
double Ratio(const Phase& phase, int over, int under)
{
    const std::vector<double>& top = phase.seconds[over];
    const std::vector<double>& bottom = phase.seconds[under];
    std::vector<double> roundRatios;
    for (size_t i = 0; i < top.size(); ++i)
        roundRatios.push_back(top[i] / bottom[i]);
    double ratio = Median(roundRatios);
    std::printf("%s: %s / %s %.3f (ratio of the medians %.3f)\n", phase.name, kContenders[over].label,
                kContenders[under].label, ratio, Median(top) / Median(bottom));
    return ratio;
}

void PrintMedians(const Phase& phase)
{
    std::printf("%s: %d files, %d rounds, medians:", phase.name, setFiles, phase.rounds);
    for (int c = 0; c < kContenderCount; ++c)
        std::printf("%s%s %.3f s", c ? ", " : " ", kContenders[c].label, Median(phase.seconds[c]));
    std::printf("\n");
}

struct Figures {
    double ratio[kSetCount];
    double cost[kSetCount];
    double costFirstS;
    long workingSetGrowthKiB;
    long heapGrowthKiB;
};

// Into the backup folder as scripts/bench laid it out, or as the passes before left it: every
// file replaces one of the same name.
bool TimeOverwrites(const char* root, int set, int rounds, Figures& figures)
{
    Phase phase = {kSets[set], rounds, nullptr, {}};
    if (!UseSet(root, kSets[set]) || !RunPhase(phase))
        return false;
    PrintMedians(phase);
    figures.ratio[set] = Ratio(phase, kBackup, kPlain);
    figures.cost[set] = Ratio(phase, kBackup, kDirect);
    std::fflush(stdout);
    return true;
}

// Every pass into a backup folder that is not there yet, as on the first backup of a machine.
// Wine's first copies into a folder cost more the fuller it gets, which staging must not worsen.
bool TimeFirstCopies(const char* root, int rounds, Figures& figures)
{
    Phase phase = {"S first", rounds, NoBackupFolder, {}};
    if (!UseSet(root, kSets[kSetS]) || !RunPhase(phase))
        return false;
    PrintMedians(phase);
    Ratio(phase, kBackup, kPlain);
    figures.costFirstS = Ratio(phase, kBackup, kDirect);
    std::fflush(stdout);
    return true;
}

bool Met(const Figures& figures)
{
    return figures.ratio[kSetS] <= kRatioTarget && figures.ratio[kSetX] <= kRatioTarget &&
           figures.cost[kSetS] <= kCostTarget && figures.cost[kSetX] <= kCostTarget &&
           figures.costFirstS <= kCostTarget && figures.heapGrowthKiB <= kGrowthTargetKiB;
}

int Usage()
{
    std::fprintf(stderr, "usage: hollowkeep_bench ROOT [ROUNDS] | hollowkeep_bench --plain-memory ROOT\n");
    return kExitFailed;
}

int Benchmark(const char* root, int rounds)
{
    Growth growth = {};
    Figures figures = {};
    if (!ProbeWorkingSets(root, RunBackup, "BackupToFolder", growth))
        return kExitFailed;
    for (int set = 0; set < kSetCount; ++set)
        if (!TimeOverwrites(root, set, rounds * kRoundsFactor[set], figures))
            return kExitFailed;
    // Last: it leaves S's backup folder as its final pass made it.
    if (!TimeFirstCopies(root, rounds * kFirstCopyRoundsFactor, figures))
        return kExitFailed;

    // Wine keeps a searched folder's whole listing on its own side of the process (about 48 bytes an
    // entry, not given back after FindClose), and the working set counts it: 20,000 pictures put
    // 0.2 to 1 MiB there, the same for the plain loop. What the program itself keeps lives in the
    // Windows heaps, so the growth target is judged there; the working set is reported beside it.
    figures.workingSetGrowthKiB = growth.workingSetKiB;
    figures.heapGrowthKiB = (growth.heapBytes + kKiB - 1) / kKiB;
    bool met = Met(figures);
    std::printf("targets (against the plain loop at most %.2f on S and X; against the direct copies at most "
                "%.2f on S, X and S first; heap growth at most %ld KiB): %s\n",
                kRatioTarget, kCostTarget, kGrowthTargetKiB, met ? "met" : "MISSED");
    std::printf("bench: ratio_S=%.2f ratio_X=%.2f cost_S=%.2f cost_X=%.2f cost_first_S=%.2f ws_growth_kib=%ld "
                "heap_growth_kib=%ld\n",
                figures.ratio[kSetS], figures.ratio[kSetX], figures.cost[kSetS], figures.cost[kSetX],
                figures.costFirstS, figures.workingSetGrowthKiB, figures.heapGrowthKiB);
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
