// Times one phase of the table in rounds, and gives each of its figures as the spread of the ratios
// of its pair's rounds.
#pragma once
#include "Phases.h"
#include "SaveSet.h"

// From the command line: every pair's rounds at most; 0 for no cap of its own.
extern int mostRoundsAsked;

// Against the phase's set; false when a pass failed. Each figure that the phase yields is set in
// figures, and marked in measured.
// The median seconds of the new names of each set, or -1 before they are measured.
extern double newNamesMedian[kSetCount];

bool TimePhase(const char* root, const PhaseRow& phase, Spread figures[kFigureCount], bool measured[kFigureCount]);
