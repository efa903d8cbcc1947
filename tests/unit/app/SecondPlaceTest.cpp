#include "FeedbackRecorder.h"
#include "app/SecondPlace.h"

#include <gtest/gtest.h>

#include <string>

// The second copy must be apart from the first: not the current folder, where the first place
// lies, nor inside it, nor inside one of Quorvane's own folders.
TEST_F(OperationTest, SecondPlaceIsRefusedWhereItWouldNotBeApartFromTheFirst)
{
    TestFolder stick;
    struct Case {
        std::string folder;
        bool refused;
    } cases[] = {
        {stick.Path(), false},
        {stick / "Saves copy", false},
        {cwd / "On this disk", false},
        {"", true},
        {cwd.Path(), true},
        {cwd / ".", true},
        {cwd / "AUTOSAVE", true},
        {cwd / "AUTOSAVE\\inside", true},
        {cwd / "Automatic backups\\Earlier backups", true},
        {home.Path(), true},
        {portraits / "inside", true},
        {stick / std::string(250, 'x'), true},
        {"C:\\" + std::string(240, 'x'), true},  // fits, but not with its Automatic backups
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.refused, RefusalOfSecondPlace(c.folder.c_str()) != nullptr) << c.folder;
}
