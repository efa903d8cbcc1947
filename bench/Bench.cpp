// Times BackupToFolder, BackupQuietly and RestoreFromFolder against yardsticks that are not the
// product, on the save sets that scripts/bench lays out, in the phases of one table (Phases.cpp):
// the full copy (every file staged and placed), the direct copies of the backup before staging,
// those copies and the new names that a generation of every file makes, the bare walk of the sizes
// and times, and the restore of every file. A pair's rounds go on until the
// median of their ratios is steady enough for its figure (Rounds.cpp, Statistics.cpp). Also reports
// the peak working set and the Windows heaps after a backup of each set and around restores, the
// size of the listing of X's copies (Memory.cpp), and the cost of one tick of the watch of the
// host's core set. The last line holds the figures (Report.cpp).
//   hollowkeep_bench ROOT [MOST_ROUNDS]   ROOT holds S\ and X\ (home, portraits, lineage, run);
//                                         MOST_ROUNDS caps every pair's rounds
// Exit status: 0 targets met, 1 the benchmark could not run, 3 a target was missed.
#include "Contenders.h"
#include "Memory.h"
#include "PassStates.h"
#include "Phases.h"
#include "Report.h"
#include "Rounds.h"
#include "SaveSet.h"
#include "WatchTick.h"

#include <cstdio>
#include <cstdlib>

namespace {

const int kExitFailed = 1;
const int kExitTargetMissed = 3;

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
    bool restores = HostAsNewestBackup() && RunGenerationRestore() && HostMatchesGeneration();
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

int Usage()
{
    std::fprintf(stderr, "usage: hollowkeep_bench ROOT [MOST_ROUNDS]\n");
    return kExitFailed;
}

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

int Benchmark(const char* root)
{
    MemoryMeasures memory = {};
    if (!EqualBackups(root) || !ProbeMemory(root, memory))
        return kExitFailed;
    double tickMicroseconds = WatchTickMicroseconds(root);
    Spread figures[kFigureCount] = {};
    bool measured[kFigureCount] = {};  // the restore of a generation needs the composed restore
    for (int i = 0; i < kPhaseCount; ++i) {
        if (i == kGenerationPhase) {
            if (!GenerationRestores(root))
                continue;
            if (!ProbeGenerationRestoreHeap(memory))
                return kExitFailed;
        }
        if (!TimePhase(root, kPhases[i], figures, measured))
            return kExitFailed;
    }
    return ReportFigures(figures, measured, tickMicroseconds, memory) ? 0 : kExitTargetMissed;
}

}  // namespace

int main(int argc, char** argv)
{
    AnswerBoxes();
    if (argc < 2 || argc > 3)
        return Usage();
    mostRoundsAsked = argc == 3 ? std::atoi(argv[2]) : 0;
    return mostRoundsAsked >= 0 ? Benchmark(argv[1]) : Usage();
}
