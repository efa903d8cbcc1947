// The phases' table: for each phase, the set, what each pass lays out first, the product and what
// is checked after its pass, and the yardsticks it is timed beside; and the figures of the last
// line that the pairs yield, with their targets and the steadiness that ends their rounds.
#pragma once
#include "Statistics.h"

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
    kCheckX,
    kSecondX,
    kFigureCount
};
const int kShownOnly = -1;  // a ratio printed with its phase, not a figure of its own

struct Figure {
    const char* name;
    double target;      // at most
    double steadiness;  // at most this far from the median, its 95 % confidence interval, ends the rounds
    const char* format;
};
extern const Figure kFigures[kFigureCount];
double TargetOf(int figure, const Spread figures[kFigureCount]);

struct Yardstick {
    int contender;     // kNone where a phase has only one
    int figure;        // what the product's time over this one's yields
    int fewestRounds;  // before which no ratio counts as steady
    int mostRounds;    // where the rounds stop though the ratio is not yet steady
};

// How a phase sets up each pass's state, and checks what the product left, outside the timed part.
typedef bool (*Step)();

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
extern const PhaseRow kPhases[];
extern const int kPhaseCount;
extern const int kGenerationPhase;  // the row of kPhases that restores a generation
