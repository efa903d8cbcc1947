// The rounds of a phase: each round the product and the yardsticks still due, back to back, in an
// order that turns round; a pair's rounds go on until the median of their ratios is steady enough
// for its figure, or its rounds run out. Each round and each pair's ratio are printed as they come.
#include "Rounds.h"
#include "Contenders.h"
#include "SaveSet.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

int mostRoundsAsked = 0;

namespace {

double Timed(Run run, bool& ok)
{
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    ok = run() && ok;
    QueryPerformanceCounter(&end);
    return static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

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

}  // namespace

double newNamesMedian[kSetCount] = {-1, -1};

bool TimePhase(const char* root, const PhaseRow& phase, Spread figures[kFigureCount], bool measured[kFigureCount])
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
