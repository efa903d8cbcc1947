/*
 * Checks which folders a user may choose to back up into or restore from, and how a refusal is
 * reported. The fixture makes real folders in a temporary place and points the host settings at
 * them, so RefusalOfFolder judges paths that exist on disk. It answers with null or a text;
 * VerdictOf sorts the text into a Verdict, which lets tables of cases be compared by kind instead
 * of by wording. The last test checks the full wording, as ReportRefusedFolder shows it.
 */
#include "FeedbackRecorder.h"
#include "HostRegistry.h"
#include "backup/ChosenFolder.h"
#include "fileops/PathBuffer.h"
#include "host/HostFiles.h"
#include "host/HostSettings.h"

#include <algorithm>
#include <string>

// Host folders with long names, so that their 8.3 short names differ, and two whose parents a
// backup's Portraits\ and Lineage\ would land on.
class ChosenFolderTest : public OperationTest {
protected:
    TestFolder place;
    // Built from place, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    std::string hostHome = place / "Quorvane Home\\";

    void SetUp() override
    {
        OperationTest::SetUp();
        // Parents stand before their children, so each call has one level to make.
        for (const char* folder : {"Quorvane Home\\", "Quorvane Home\\Old Saves\\", "Kin\\", "Kin\\Portraits\\",
                                   "Line\\", "Line\\Lineage\\", "Elsewhere\\"})
            MakeFolder(place / folder);
        SetHostFolders(hostHome, place / "Kin\\Portraits\\", place / "Line\\Lineage\\");
        // Read after the folders are set, so that the settings in force are this test's paths.
        ReadHostSettings();
    }

    static std::string ShortName(const std::string& path)
    {
        char shortPath[PathBufferSize];
        DWORD length = GetShortPathNameA(path.c_str(), shortPath, PathBufferSize);
        // The call gives 0 on failure and the needed size when the buffer is too small; in both
        // cases shortPath holds no usable name. On a volume without 8.3 names it succeeds with the
        // long name.
        return length > 0 && length < PathBufferSize ? shortPath : "<no short name>";
    }
};

enum Verdict { Accepted, HostFolder, HostSubfolder, TooLong, NoPath, EarlierBackups };

// Falls through to HostFolder for a text that no phrase matches, so a newly worded refusal would
// count as HostFolder until it gets a phrase here.
static Verdict VerdictOf(const char* refusal)
{
    if (!refusal)
        return Accepted;
    std::string text = refusal;
    if (text.find("too long") != std::string::npos)
        return TooLong;
    if (text.find("not a folder on a disk") != std::string::npos)
        return NoPath;
    if (text.find("earlier backups") != std::string::npos)
        return EarlierBackups;
    return text.find("Portraits or Lineage") != std::string::npos ? HostSubfolder : HostFolder;
}

TEST_F(ChosenFolderTest, RefusesTheHostsFoldersHoweverTheyAreNamedAndAcceptsTheRest)
{
    std::string home = hostHome.substr(0, hostHome.size() - 1);
    std::string upper = home;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    std::string slashed = home;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    // The deepest path inside a backup folder is a marker in its longest generation name:
    // "\Earlier backups\YYYY-MM-DD HH.MM.SS (99)\Hollowkeep generation being removed", 77
    // characters, within 259.
    std::string longest = place.Path() + std::string(182 - place.Path().size(), 'x');
    // Equal lengths mean that the volume gave the long name back, and the short-name cases would
    // then repeat the plain ones.
    ASSERT_NE(home.size(), ShortName(home).size()) << "the short-name cases need a name without 8.3 form";

    // HostSubfolder is for a folder that is not the host's own but whose Portraits or Lineage
    // would be. Quorvane and Quorvane Home2 are accepted, so a match must end at a whole folder
    // name, not at a common start. The lengths meet at the limit: 182 + 77 = 259 is accepted, and
    // one more x makes 260, which is too long.
    struct Case {
        std::string folder;
        Verdict expected;
    } cases[] = {
        {home, HostFolder},
        {hostHome, HostFolder},
        {upper, HostFolder},
        {slashed, HostFolder},
        {ShortName(home), HostFolder},
        {ShortName(place.Path()) + "QUORVANE HOME", HostFolder},
        {home + "\\.", HostFolder},
        {place / "Elsewhere\\..\\Quorvane Home", HostFolder},
        {home + "\\Old Saves", HostFolder},
        {ShortName(home + "\\Old Saves"), HostFolder},
        {home + "\\Not Made Yet\\Deeper", HostFolder},
        {place / "Kin\\Portraits", HostFolder},
        {place / "Kin", HostSubfolder},
        {place / "KIN\\", HostSubfolder},
        {place / "Line", HostSubfolder},
        {place / "Line\\Lineage\\..", HostSubfolder},
        {place / "Elsewhere", Accepted},
        {place / "Quorvane Home2", Accepted},
        {place / "Quorvane", Accepted},
        {place / "Elsewhere\\Monday", Accepted},
        {place.Path(), Accepted},
        {"C:\\", Accepted},
        {longest, Accepted},
        {longest + "x", TooLong},
        {place.Path() + std::string(PathBufferSize, 'x'), TooLong},
        {"", NoPath},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, VerdictOf(RefusalOfFolder(c.folder.c_str(), kBackUpInto))) << c.folder;
}

TEST_F(ChosenFolderTest, ABackupIntoABackupFoldersEarlierBackupsIsRefusedAndARestoreFromOneIsNot)
{
    std::string saves = place / "Saves\\";
    std::string generation = saves + "Earlier backups\\2026-12-19 10.00.00";
    for (const std::string& folder : {saves, saves + "Earlier backups\\", generation, generation + "\\Portraits"})
        MakeFolder(folder);
    // The core files make Saves a backup folder. Elsewhere gets an Earlier backups folder but no
    // core files, and is accepted below: the name alone refuses nothing.
    for (const char* name : CoreFiles)
        WriteFile(saves + name, "kept");
    MakeFolder(place / "Elsewhere\\Earlier backups\\");

    // The same generation is refused as a place to back up into and accepted as one to restore
    // from, so the use decides as well as the path. Saves itself stays open to further backups.
    struct Case {
        std::string folder;
        FolderUse use;
        Verdict expected;
    } cases[] = {
        {saves + "Earlier backups", kBackUpInto, EarlierBackups},
        {saves + "EARLIER BACKUPS\\", kBackUpInto, EarlierBackups},
        {ShortName(saves + "Earlier backups"), kBackUpInto, EarlierBackups},
        {generation, kBackUpInto, EarlierBackups},
        {generation + "\\Portraits", kBackUpInto, EarlierBackups},
        {saves + "Earlier backups\\Not Made Yet", kBackUpInto, EarlierBackups},
        {saves.substr(0, saves.size() - 1), kBackUpInto, Accepted},
        {place / "Elsewhere\\Earlier backups", kBackUpInto, Accepted},
        {generation, kRestoreFrom, Accepted},
        {saves + "Earlier backups", kRestoreFrom, Accepted},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, VerdictOf(RefusalOfFolder(c.folder.c_str(), c.use))) << c.folder << " " << c.use;
}

TEST_F(ChosenFolderTest, AnAbsentHostFolderRefusesNothing)
{
    // The folder stays on disk and only the setting goes, so the acceptance comes from the
    // settings, which have to be read again to notice.
    DeleteHostKey();
    ReadHostSettings();
    EXPECT_EQ(nullptr, RefusalOfFolder(hostHome.c_str(), kBackUpInto));
}

TEST_F(ChosenFolderTest, ARefusalIsTheStopSoundAndOneBoxThatNamesTheFolderAndSaysWhy)
{
    ReportRefusedFolder(hostHome.c_str(), RefusalOfFolder(hostHome.c_str(), kBackUpInto));
    ReportRefusedFolder("", RefusalOfFolder("", kRestoreFrom));
    // Each report makes two events, the sound and then the box, both with 16, the Windows stop
    // icon. A named folder stands above the reason with an empty line between; for an empty path
    // the box starts with the reason.
    EXPECT_EQ((Events{"beep 16",
                      "box 16 Hollowkeep 0.2|" + hostHome +
                          "\n\nIt is one of Quorvane's own folders or lies inside one, so Quorvane's files would be "
                          "copied onto themselves. Choose a folder outside Quorvane's folders.",
                      "beep 16", "box 16 Hollowkeep 0.2|The place chosen is not a folder on a disk. Choose a folder."}),
              events);
}
