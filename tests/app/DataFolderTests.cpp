/*
 * Checks how the game picks its data folder and the font inside it. Each table row builds a fresh
 * temporary tree, fills the two candidate folders as the row says, and compares the answer of
 * FindDataFolder with the expected path. A candidate beside the program is taken only when it
 * holds build.json, while a requested folder wins outright.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/DataFolder.h"
#include "tests/support/RunRacer.h"  // MakeTempDir

namespace racer {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so build.json is written and closed by the end of the statement,
// before a lookup can run.
void MakeDataFolder(const fs::path& folder, bool withBuildOrder) {
    fs::create_directories(folder);
    if (withBuildOrder) std::ofstream(folder / "build.json") << "{}";
}

TEST(DataFolder, FoundFromTheProgramsLocationInstalledFirstThenBesideIt) {
    struct Case {
        const char* name;
        bool installed;         // the installed data folder holds a build order
        bool beside;            // a data folder beside the program exists...
        bool besideHasOrder;    // ...and holds a build order
        const char* requested;  // --data-dir
        int expected;           // 0 installed, 1 beside, 2 requested
    };
    const Case cases[] = {
        {"installed tree", true, false, false, "", 0},
        {"build tree", false, true, true, "", 1},
        {"both: the installed data wins", true, true, true, "", 0},
        {"a stray data folder beside is not the game's", false, true, false, "", 0},
        {"nothing: the installed location, for the error", false, false, false, "", 0},
        {"--data-dir wins over both", true, true, true, "elsewhere/data", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path root = test::MakeTempDir();
        const fs::path program = root / "bin" / "racer";
        fs::create_directories(program.parent_path());
        const std::vector<fs::path> candidates = DataFolderCandidates(program);
        // Asserted first, because the rows below use 0 and 1 as indexes into this list.
        ASSERT_EQ(candidates.size(), 2u);
        EXPECT_EQ(candidates[1], root / "bin" / "data");
        if (c.installed) MakeDataFolder(candidates[0], true);
        if (c.beside) MakeDataFolder(candidates[1], c.besideHasOrder);
        // Nothing creates elsewhere/data, so this row also shows that a requested path comes back
        // unchanged without having to exist.
        const std::string expected = c.expected == 2 ? std::string(c.requested) : candidates[c.expected].string();
        EXPECT_EQ(FindDataFolder(c.requested, program), expected);
        fs::remove_all(root);
    }
    EXPECT_EQ(FindDataFolder("", fs::path()), "data") << "the program's location unknown";
}

TEST(DataFolder, FontComesFromTheDataFolderWhenItCarriesOne) {
    const fs::path data = test::MakeTempDir();
    EXPECT_EQ(DataFolderFont(data.string()), "") << "no font: the system's standard folders";
    fs::create_directories(data / "fonts");
    std::ofstream(data / "fonts" / "DejaVuSans.ttf") << "font";
    EXPECT_EQ(DataFolderFont(data.string()), (data / "fonts" / "DejaVuSans.ttf").string());
    fs::remove_all(data);
}

}  // namespace
}  // namespace racer
