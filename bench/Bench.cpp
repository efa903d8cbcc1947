// Times BackupToFolder against the plain loop of the same platform calls on the save sets that
// scripts/bench lays out, and reports the peak working set after a backup of each set.
//   hollowkeep_bench ROOT [ROUNDS]       ROOT holds S\ and X\ (home, portraits, lineage, run)
//   hollowkeep_bench --plain-memory ROOT the working sets of the plain loop alone, for comparison
// Exit status: 0 targets met, 1 the benchmark could not run, 3 a target was missed.
#include "PlainBackup.h"
#include "backup/Backup.h"
#include "backup/BackupSet.h"
#include "fileops/PathBuffer.h"
#include "host/HostSettings.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const int kDefaultRounds = 6;  // even, so that each of the two goes first as often
const double kRatioTarget = 1.05;
const long kGrowthTargetKiB = 256;
const long kKiB = 1024;
const int kSetCount = 2;
const char* const kSets[kSetCount] = {"S", "X"};
// A pass over S takes a sixth of one over X and varies more with the machine's other work, so S
// gets more rounds for the same confidence at little cost.
const int kRoundsFactor[kSetCount] = {3, 1};
const char kBackupFolder[] = "AUTOSAVE";
const char kHostKey[] = "Software\\Harrowick\\Quorvane\\1.0";
const char kKnownPicture[] = "0000.qpt";  // see make-save-sets.pl
const int kExitFailed = 1;
const int kExitTargetMissed = 3;

const DWORD kMaxHeaps = 64;
typedef char Path[PathBufferSize];

int errorBoxes = 0;
int plainFiles = 0;  // what the plain loop copied from the current set, once it has run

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
    plainFiles = 0;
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

bool RunPlain()
{
    int files = PlainBackup(kBackupFolder);
    bool same = files > 0 && (plainFiles == 0 || files == plainFiles);
    plainFiles = files;
    return same;
}

typedef bool (*Run)();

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

// Medians of both over the rounds, alternating which goes first so that neither always meets
// the caches the other left.
bool TimeSet(const char* root, const char* set, int rounds, double& ratio)
{
    if (!UseSet(root, set))
        return false;
    std::vector<double> backup, plain;
    // One untimed pass of each first: the first pass over a set meets cold caches, whichever runs it.
    bool ok = RunPlain() && RunBackup();
    for (int round = 0; round < rounds && ok; ++round) {
        if (round % 2 == 0) {
            backup.push_back(Timed(RunBackup, ok));
            plain.push_back(Timed(RunPlain, ok));
        } else {
            plain.push_back(Timed(RunPlain, ok));
            backup.push_back(Timed(RunBackup, ok));
        }
        std::printf("%s round %d: BackupToFolder %.3f s, plain loop %.3f s\n", set, round + 1, backup.back(),
                    plain.back());
        std::fflush(stdout);
    }
    if (!ok) {
        std::fprintf(stderr, "a backup of set %s failed\n", set);
        return false;
    }
    // The two of a round ran back to back: their ratio is the least touched by the machine's drift
    // over the run, so the median of the rounds' own ratios is the figure; the ratio of the two
    // medians is shown beside it.
    std::vector<double> roundRatios;
    for (size_t i = 0; i < backup.size(); ++i)
        roundRatios.push_back(backup[i] / plain[i]);
    ratio = Median(roundRatios);
    std::printf("%s: %d files, %d rounds: BackupToFolder median %.3f s, plain loop median %.3f s, "
                "ratio %.3f (ratio of the medians %.3f)\n",
                set, plainFiles, rounds, Median(backup), Median(plain), ratio, Median(backup) / Median(plain));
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
    double ratios[kSetCount];
    if (!ProbeWorkingSets(root, RunBackup, "BackupToFolder", growth))
        return kExitFailed;
    for (int i = 0; i < kSetCount; ++i)
        if (!TimeSet(root, kSets[i], rounds * kRoundsFactor[i], ratios[i]))
            return kExitFailed;

    // Wine keeps a searched folder's whole listing on its own side of the process (about 48 bytes an
    // entry, not given back after FindClose), and the working set counts it: 20,000 pictures put
    // 0.2 to 1 MiB there, the same for the plain loop. What the program itself keeps lives in the
    // Windows heaps, so the growth target is judged there; the working set is reported beside it.
    long heapGrowthKiB = (growth.heapBytes + 1023) / 1024;
    bool met = ratios[0] <= kRatioTarget && ratios[1] <= kRatioTarget && heapGrowthKiB <= kGrowthTargetKiB;
    std::printf("targets (ratio at most %.2f on S and X, heap growth at most %ld KiB): %s\n", kRatioTarget,
                kGrowthTargetKiB, met ? "met" : "MISSED");
    std::printf("bench: ratio_S=%.2f ratio_X=%.2f ws_growth_kib=%ld heap_growth_kib=%ld\n", ratios[0], ratios[1],
                growth.workingSetKiB, heapGrowthKiB);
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
