// Prints the targets against the figures, then the line that scripts and readers take the figures
// from: "bench:", each figure with the interquartile range of its rounds' ratios, then the tick and
// the memory, in that order; a figure not measured is "not-yet".
#include "Report.h"
#include "Rounds.h"

#include <cstdio>

// The yardsticks of new names themselves, in seconds, beside the figures that they enter.
static void PrintNewNames()
{
    for (int set = 0; set < kSetCount; ++set) {
        if (newNamesMedian[set] < 0)
            std::printf(" names_%s=not-yet", kSets[set]);
        else
            std::printf(" names_%s=%.2f", kSets[set], newNamesMedian[set]);
    }
}

bool ReportFigures(const Spread figures[kFigureCount], const bool measured[kFigureCount], double tickMicroseconds,
                   const MemoryMeasures& memory)
{
    bool met = MemoryTargetsMet(memory);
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
                memory.workingSetGrowthKiB, memory.heapGrowthKiB, memory.restoreHeapGrowthKiB);
    if (memory.generationMeasured)
        std::printf(" generation_restore_heap_growth_kib=%ld", memory.generationHeapGrowthKiB);
    else
        std::printf(" generation_restore_heap_growth_kib=not-yet");
    std::printf("\n");
    return met;
}
