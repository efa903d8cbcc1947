// How far the copying of the operation whose tally this thread has bound has come, and whether it
// is asked to stop (Tally.h). The copying may run on any thread: the unit tests and the bench call
// the operations directly.
#pragma once
#include "Tally.h"

bool StopAsked();
// What the copying now knows it will go through, beside what it counted before.
void CountFilesToGo(LONG files);
// One more file dealt with, copied or left as it was; a total that fell short follows it.
void CountFileDone();
