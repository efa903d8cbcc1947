#include "app/ProtectionTip.h"

#include <gtest/gtest.h>

// The state the tip tells when several hold at once: what the user must act on first, and a damaged
// copy of the newest automatic backup above the time of the last one, only while backups are on.
TEST(ProtectionShown, TheMostPressingStateThatHoldsIsTold)
{
    struct Case {
        ProtectionFacts facts;  // on, waiting, failing, paused, stopped, damaged, any backup, second behind
        ProtectionState told;
    } cases[] = {
        {{false, true, true, true, true, true, true, true}, kProtectionOff},
        {{true, true, true, true, true, true, true, true}, kProtectionWaiting},
        {{true, false, true, true, true, true, true, true}, kProtectionFailing},
        {{true, false, false, true, true, true, true, true}, kProtectionPaused},
        {{true, false, false, false, true, true, true, true}, kProtectionStopped},
        {{true, false, false, false, false, true, true, true}, kProtectionDamaged},
        {{true, false, false, false, false, true, false, false}, kProtectionDamaged},
        {{true, false, false, false, false, false, true, true}, kProtectionSecondCopy},
        {{true, false, false, false, false, false, false, true}, kProtectionSecondCopy},
        {{true, false, false, false, false, false, true, false}, kProtectionOnLast},
        {{true, false, false, false, false, false, false, false}, kProtectionOnNoneYet},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.told, ChooseProtection(c.facts)) << "case " << (&c - cases);
}
