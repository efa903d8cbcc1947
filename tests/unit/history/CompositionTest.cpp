#include "FeedbackRecorder.h"
#include "backup/Backup.h"
#include "history/Catalogue.h"
#include "host/HostFiles.h"
#include "restore/Restore.h"

#include <algorithm>
#include <map>

namespace {

// A host file by its folder's letter (H home, P portraits, L lineage) and its name.
using HostState = std::map<std::string, std::string>;
using Writes = std::vector<std::pair<std::string, std::string>>;

enum DamageKind { kNoDamage, kCopyDeleted, kCopyChanged, kRecordDeleted, kGenerationDeleted };

// What a user did by hand to one generation (by its place, oldest first) after the last backup.
struct Damage {
    DamageKind kind;
    size_t generation;
    const char* file;  // in the generation; "" when the whole generation is deleted
};

struct Chain {
    const char* name;
    std::vector<Writes> steps;  // each followed by a backup
    Damage damage;
    std::vector<size_t> refused;  // the backups (oldest first) whose restore names the damage
    size_t listed;                // how many backups ListBackups offers
};

const Writes kFirst = {{"H biome.qvs", "1"},       {"H cradle.qvs", "1"},  {"H The Roster", "1"},
                       {"H The Barrow", "1"},      {"H summer.Keepsakes", "1"}, {"P 0001.qpt", "1"},
                       {"L 0001.qln", "1"}};
// Changed in every backup, album included; a second picture that only the second backup holds
// first, and that the fourth replaces.
const std::vector<Writes> kThreeGenerations = {
    kFirst,
    {{"H cradle.qvs", "2"}, {"P 0002.qpt", "2"}, {"P 0001.qpt", "2"}, {"H summer.Keepsakes", "2"}},
    {{"H The Roster", "33"}, {"P 0001.qpt", "3"}},
    {{"P 0002.qpt", "4"}, {"L 0001.qln", "4"}, {"P 0001.qpt", "4"}, {"H summer.Keepsakes", "4"}},
};

const Chain kChains[] = {
    {"one generation", {kFirst, {{"H biome.qvs", "2"}, {"P 0001.qpt", "2"}}}, {kNoDamage, 0, ""}, {}, 2},
    {"two generations, a file changed in every backup",
     {kFirst,
      {{"H biome.qvs", "2"}, {"P 0001.qpt", "2"}},
      {{"H biome.qvs", "3"}, {"P 0001.qpt", "3"}, {"L 0001.qln", "3"}}},
     {kNoDamage, 0, ""},
     {},
     3},
    // The fourth backup's core set is the third's: the list gives their data once.
    {"three generations, a file added by the second backup", kThreeGenerations, {kNoDamage, 0, ""}, {}, 3},
    // What the second and third backups held of 0002.qpt, the fourth moved into the third's generation.
    {"a copy that two generations need, deleted by hand", kThreeGenerations,
     {kCopyDeleted, 2, "Portraits\\0002.qpt"}, {1, 2}, 3},
    // The second backup's roster, which the first's backup held as well.
    {"a copy changed by hand", kThreeGenerations, {kCopyChanged, 1, "The Roster"}, {0, 1}, 3},
    // Without its record a generation is none: neither it nor the older ones restore.
    {"a record deleted by hand", kThreeGenerations, {kRecordDeleted, 1, "Hollowkeep record"}, {0, 1}, 1},
    {"a generation deleted by hand between two others", kThreeGenerations, {kGenerationDeleted, 1, ""}, {0}, 1},
};

}  // namespace

class CompositionTest : public OperationTest {
protected:
    std::string HostPath(const std::string& key) const
    {
        const TestFolder& folder = key[0] == 'H' ? home : key[0] == 'P' ? portraits : lineage;
        return folder / key.substr(2);
    }

    // Each write gets a last-write time of its own, as a save a minute later would.
    void Apply(const Writes& writes, int step)
    {
        for (const auto& write : writes) {
            WriteFile(HostPath(write.first), write.second);
            MoveLastWrite(HostPath(write.first), 60 * step);
        }
    }

    HostState ReadHost() const
    {
        HostState state;
        for (const char* key : {"H ", "P ", "L "}) {
            std::string folder = HostPath(key);
            for (const std::string& name : ListFolder(folder))
                state[key + name] = ReadFile(folder + name);
        }
        return state;
    }

    void ClearHost() const
    {
        for (const char* key : {"H ", "P ", "L "}) {
            for (const std::string& name : ListFolder(HostPath(key)))
                DeleteFileA((HostPath(key) + name).c_str());
        }
    }

    // What a restore brings back: everything but the albums.
    static HostState Restorable(HostState state)
    {
        state.erase("H summer.Keepsakes");
        return state;
    }

    FILETIME NewestCoreWrite() const
    {
        FILETIME newest = {};
        for (const char* name : CoreFiles) {
            WIN32_FILE_ATTRIBUTE_DATA data;
            GetFileAttributesExA((home / name).c_str(), GetFileExInfoStandard, &data);
            if (CompareFileTime(&data.ftLastWriteTime, &newest) > 0)
                newest = data.ftLastWriteTime;
        }
        return newest;
    }

    std::string Generations() const { return Backup("Earlier backups\\"); }

    void DoDamage(const Damage& damage, const std::vector<std::string>& generations)
    {
        if (damage.kind == kNoDamage)
            return;
        std::string generation = Generations() + generations.at(damage.generation) + "\\";
        std::string copy = generation + damage.file;
        if (damage.kind == kCopyDeleted || damage.kind == kRecordDeleted) {
            ASSERT_TRUE(DeleteFileA(copy.c_str()));
        }
        if (damage.kind == kCopyChanged) {
            ASSERT_TRUE(Exists(copy));
            WriteFile(copy, "xx");  // same size, a new last write
        }
        if (damage.kind == kGenerationDeleted) {
            for (const char* area : {"Portraits\\", "Lineage\\", ""}) {
                for (const std::string& name : ListFolder(generation + area))
                    DeleteFileA((generation + area + name).c_str());
                RemoveDirectoryA((generation + area).c_str());
            }
            ASSERT_FALSE(Exists(generation));
        }
    }

    // What the stop box names as missing for a backup: a generation that is gone or is none by the
    // time it was taken, which leaves out a serial of two backups in one second.
    std::string MissingOf(const Damage& damage, const std::vector<std::string>& generations, size_t backup) const
    {
        std::string generation = generations.at(damage.generation);
        if (damage.kind == kGenerationDeleted || (damage.kind == kRecordDeleted && backup < damage.generation))
            return Generations() + generation.substr(0, generation.find(" ("));
        return Generations() + generation + "\\" + damage.file;
    }
};

TEST_F(CompositionTest, EachBackupOfAChainRestoresExactlyWhatItHeldOrIsRefusedNamingWhatItLacks)
{
    for (const Chain& chain : kChains) {
        SCOPED_TRACE(chain.name);
        ClearHost();
        ReplaceTree(Backup(""), TestFolder().Path());
        std::vector<HostState> held;
        std::vector<FILETIME> saved;
        for (size_t step = 0; step < chain.steps.size(); ++step) {
            Apply(chain.steps[step], static_cast<int>(step));
            BackupToFolder("AUTOSAVE");
            held.push_back(ReadHost());
            saved.push_back(NewestCoreWrite());
        }
        std::vector<std::string> generations = ListFolder(Generations());
        ASSERT_EQ(chain.steps.size() - 1, generations.size());
        DoDamage(chain.damage, generations);

        for (size_t backup = 0; backup < held.size(); ++backup) {
            bool newest = backup + 1 == held.size();
            std::string folder = newest ? "AUTOSAVE" : Generations() + generations[backup];
            if (chain.damage.kind == kGenerationDeleted && !newest && backup == chain.damage.generation)
                continue;
            SCOPED_TRACE(folder);
            bool refused = std::find(chain.refused.begin(), chain.refused.end(), backup) != chain.refused.end();
            if (!refused)
                ClearHost();  // so that a file the backup did not hold cannot pass as left alone
            HostState before = ReadHost();
            events.clear();
            RestoreFromFolder(folder.c_str());
            if (!refused) {
                if (!newest) {
                    EXPECT_NE(std::string::npos, questionText.find("Backup: " + folder + ", saved ")) << questionText;
                }
                EXPECT_EQ((Events{kRestoreQuestionBox, "beep 100", "beep 100"}), events);
                EXPECT_EQ(Restorable(held[backup]), ReadHost());
                continue;
            }
            std::string box = "box 16 Hollowkeep 0.2|This backup cannot be restored: " + folder + "\nIt needs " +
                              MissingOf(chain.damage, generations, backup) +
                              ", which is missing or was changed by hand.\nNothing was restored.";
            // Refused before anything is asked.
            EXPECT_EQ((Events{"beep 16", box, "beep 100"}), events);
            EXPECT_EQ(before, ReadHost());
        }

        ListedBackup listed[8];
        ASSERT_EQ(chain.listed, static_cast<size_t>(ListBackups("AUTOSAVE", listed, 8)));
        EXPECT_STREQ("AUTOSAVE", listed[0].folder);
        // Each save's time once, by the backup taken last; here each save is newer than the one before.
        std::vector<size_t> expected;
        for (size_t backup = held.size(); backup-- > 0;) {
            if (expected.empty() || CompareFileTime(&saved[expected.back()], &saved[backup]) != 0)
                expected.push_back(backup);
        }
        for (size_t i = 1; i < chain.listed && chain.damage.kind == kNoDamage; ++i) {
            EXPECT_EQ("AUTOSAVE\\Earlier backups\\" + generations[expected[i]], listed[i].folder);
            EXPECT_EQ(0, CompareFileTime(&saved[expected[i]], &listed[i].saved)) << listed[i].folder;
        }
        EXPECT_EQ(0, CompareFileTime(&saved.back(), &listed[0].saved));
    }
}

TEST_F(CompositionTest, ListBackupsOffersAtMostWhatIsAsked)
{
    for (int step = 0; step < 3; ++step) {
        Apply(kThreeGenerations[step], step);
        BackupToFolder("AUTOSAVE");
    }
    ListedBackup listed[2];
    EXPECT_EQ(2, ListBackups("AUTOSAVE", listed, 2));
    EXPECT_EQ(0, ListBackups("no such folder", listed, 2));
}

// An earlier backup restored and then backed up again: the backup taken last holds older data than
// the one before it. The list goes by the date of the data, newest first, each date once, and the
// history knows that save as one it holds.
TEST_F(CompositionTest, ListBackupsGoesByTheDateOfTheDataEachDateOnce)
{
    for (int step = 0; step < 3; ++step) {
        Apply(kThreeGenerations[step], step);
        BackupToFolder("AUTOSAVE");
    }
    std::vector<std::string> generations = ListFolder(Generations());
    ASSERT_EQ(2u, generations.size());
    CoreSetStamp host;
    ReadCoreSetStamp(home.Path().c_str(), host);
    EXPECT_TRUE(HistoryHoldsCoreSet("AUTOSAVE", host)) << "the newest backup";
    RestoreFromFolder((Generations() + generations[1]).c_str());
    ReadCoreSetStamp(home.Path().c_str(), host);
    EXPECT_TRUE(HistoryHoldsCoreSet("AUTOSAVE", host)) << "the second backup";
    BackupToFolder("AUTOSAVE");
    generations = ListFolder(Generations());
    ASSERT_EQ(3u, generations.size());

    ListedBackup listed[8];
    ASSERT_EQ(3, ListBackups("AUTOSAVE", listed, 8));
    EXPECT_EQ("AUTOSAVE\\Earlier backups\\" + generations[2], listed[0].folder) << "the third save";
    EXPECT_STREQ("AUTOSAVE", listed[1].folder) << "the second save, backed up last";
    EXPECT_EQ("AUTOSAVE\\Earlier backups\\" + generations[0], listed[2].folder) << "the first save";
    for (int i = 1; i < 3; ++i)
        EXPECT_GT(CompareFileTime(&listed[i - 1].saved, &listed[i].saved), 0) << listed[i].folder;
    ASSERT_EQ(2, ListBackups("AUTOSAVE", listed, 2));
    EXPECT_STREQ("AUTOSAVE", listed[1].folder) << "the newest two dates of all, not of the newest two taken";

    MoveLastWrite(home / "biome.qvs", 5);
    ReadCoreSetStamp(home.Path().c_str(), host);
    EXPECT_FALSE(HistoryHoldsCoreSet("AUTOSAVE", host)) << "a save of its own";
}
