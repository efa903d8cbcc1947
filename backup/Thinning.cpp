/*
 * Both functions ignore their argument and return without doing anything.
 */
#include "History.h"

void ThinHistory(const char*)
{
}

void FinishInterruptedThinning(const char*)
{
}
