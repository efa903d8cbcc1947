// The cost of one tick of the watch of the host's core set.
#pragma once

// In microseconds, on X, printed; -1 when the set could not be used.
double WatchTickMicroseconds(const char* root);
