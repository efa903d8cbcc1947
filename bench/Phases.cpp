// The phases and the figures of the bench, as one table each: what a phase lays out, runs and
// checks, and what each figure must stay under.
#include "Phases.h"
#include "Contenders.h"
#include "PassStates.h"
#include "SaveSet.h"

// The automatic backup's target is the churn's figure and this much more: it does the same work;
// the second copy's, as much as the same work from the first place's copies, and their checksums.
const double kAutomaticOverChurn = 0.02;
const double kSecondOverChurn = 0.05;
const Figure kFigures[kFigureCount] = {
    {"cost_S", 1.3, 0.03, "%.2f"},       {"cost_X", 1.3, 0.03, "%.2f"},
    {"cost_names_S", 1.5, 0.03, "%.2f"}, {"cost_names_X", 1.5, 0.03, "%.2f"},
    {"cost_first_S", 1.3, 0.03, "%.2f"}, {"repeat_X", 0.05, 0.003, "%.3f"},
    {"limit_X", 1.2, 0.03, "%.2f"},      {"churn_X", 0.2, 0.01, "%.3f"},
    {"auto_X", 0.0, 0.01, "%.3f"},       {"restore_X", 0.03, 0.003, "%.3f"},
    {"restore_churn_X", 0.15, 0.005, "%.3f"}, {"restore_generation_X", 0.15, 0.01, "%.3f"},
    {"check_X", 1.3, 0.03, "%.2f"},      {"second_X", 0.0, 0.01, "%.3f"}};

double TargetOf(int figure, const Spread figures[kFigureCount])
{
    if (figure == kAutomaticX)
        return figures[kChurnX].median + kAutomaticOverChurn;
    if (figure == kSecondX)
        return figures[kChurnX].median + kSecondOverChurn;
    return kFigures[figure].target;
}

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
    {"X second copy", kSetX, "the second copy one churned save behind the backup folder", SecondCopyBehindASave,
     kSecondCopy, nullptr, true, {{kFull, kSecondX, kFewestRounds, 20}, kNoYardstick}},
    {"X restore unchanged", kSetX, "the host equal to the backup", HostEqualsBackup, kRestore, HostMatchesBackup,
     true, {{kFullRestore, kRestoreX, kFewestRounds, 24}, kNoYardstick}},
    {"X restore after churn", kSetX, "1 % of the host's pictures rewritten since the backup",
     HostPicturesChurned, kRestore, HostMatchesBackup, true,
     {{kFullRestore, kRestoreChurnX, kFewestRounds, 24}, kNoYardstick}},
    {"X check", kSetX, "the backup as the restores left it; the first untimed pass records the checksums",
     NothingToSetUp, kCheck, nullptr, true, {{kReadCopies, kCheckX, kFewestRounds, 16}, kNoYardstick}},
    {"S first", kSetS, "no backup folder yet", NoBackupFolder, kBackup, nullptr, true,
     {{kDirect, kCostFirstS, kFewestRounds, 24}, kNoYardstick}},
};

const int kPhaseCount = static_cast<int>(sizeof kPhases / sizeof kPhases[0]);
const int kGenerationPhase = 4;
