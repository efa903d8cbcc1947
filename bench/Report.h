// The bench's last two lines: the targets, each marked where it was missed, and the figures.
#pragma once
#include "Memory.h"
#include "Phases.h"

// True when every target that was measured was met.
bool ReportFigures(const Spread figures[kFigureCount], const bool measured[kFigureCount], double tickMicroseconds,
                   const MemoryMeasures& memory);
