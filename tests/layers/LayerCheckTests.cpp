/*
 * Runs CheckLayers both on the real source tree and on small trees written to a temporary folder.
 * The real tree must give no faults, while the planted ones show that wrong includes and broken
 * lists are reported with the expected text. The fixture builds a valid tree of three rooms before
 * each test, and a test then adds or replaces files through Write before calling the check.
 */
#include "tests/layers/LayerCheck.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace racer::test {
namespace {

namespace fs = std::filesystem;

// Puts each fault on its own line, so a failed expectation prints the whole list and not just its
// size.
std::string Joined(const std::vector<std::string>& faults) {
    std::string all;
    for (const std::string& f : faults) all += f + "\n";
    return all;
}

TEST(LayerCheck, EveryPlatformIncludeFollowsTheLayersFile) {
    const std::vector<std::string> faults = CheckLayers(RACER_SOURCE_DIR);
    EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// A tiny tree of rooms in a temporary folder, for planting wrong includes.
class PlantedTree : public ::testing::Test {
protected:
    fs::path root;

    void SetUp() override {
        // The test's name is part of the folder name, so tests of this fixture that run at the
        // same time do not share a tree.
        root = fs::temp_directory_path() /
               ("racer-layers-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted run may have left; a folder that does not exist is no error
        // here.
        fs::remove_all(root);
        Write("platform/layers.txt", "# tiny\ncore:\nscene: core\nrender: scene core  # draws scenes\n");
        Write("platform/core/Math.h", "#pragma once\n#include <cmath>\n");
        Write("platform/scene/Loader.h", "#pragma once\n#include \"platform/core/Math.h\"\n");
        // Drawer.h is never written. The check reads include lines as text and does not look for
        // the included file.
        Write("platform/render/Drawer.cpp", "#include \"platform/render/Drawer.h\"\n#include \"platform/scene/Loader.h\"\n");
    }
    void TearDown() override { fs::remove_all(root); }

    // Creates missing parent folders and replaces a file that already exists. The temporary stream
    // closes at the end of its statement, so the text is on disk before a check reads it.
    void Write(const std::string& relative, const std::string& text) {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << text;
    }
};

TEST_F(PlantedTree, PassesWhenEveryArrowIsAllowed) {
    const std::vector<std::string> faults = CheckLayers(root);
    EXPECT_TRUE(faults.empty()) << Joined(faults);
}

TEST_F(PlantedTree, NamesFileLineAndRoomOfEachWrongInclude) {
    struct Case {
        const char* file;
        const char* text;
        // Only the start of the message, because a forbidden room is followed by the list of
        // allowed ones.
        const char* fault;
    };
    const Case cases[] = {
        // Up: core at the bottom includes a room above it (after a blank line, so line 3).
        {"platform/core/Engine.h", "#pragma once\n\n#include \"platform/scene/Loader.h\"\n",
         "platform/core/Engine.h:3: room core must not include room scene"},
        // Sideways, with spaces around the hash, as the preprocessor allows.
        {"platform/scene/Extra.cpp", "  #  include \"platform/render/Drawer.h\"\n",
         "platform/scene/Extra.cpp:1: room scene must not include room render"},
        // Game code, from any room.
        {"platform/render/Hud.h", "#pragma once\n#include \"race/RaceController.h\"\n",
         "platform/render/Hud.h:2: platform room render includes game code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Rebuilds the tree for each case. Without this the file planted by the previous case
        // would remain and the count of one fault would no longer hold.
        SetUp();
        Write(c.file, c.text);
        const std::vector<std::string> faults = CheckLayers(root);
        // Has to be an ASSERT, since the next line reads faults[0].
        ASSERT_EQ(faults.size(), 1u) << Joined(faults);
        EXPECT_NE(faults[0].find(c.fault), std::string::npos) << faults[0];
    }
}

TEST_F(PlantedTree, ARoomMissingFromTheListFails) {
    // The include of core adds no second fault, because files of an unlisted room are not scanned.
    Write("platform/audio/Mixer.h", "#pragma once\n#include \"platform/core/Math.h\"\n");
    const std::vector<std::string> faults = CheckLayers(root);
    ASSERT_EQ(faults.size(), 1u) << Joined(faults);
    EXPECT_NE(faults[0].find("room audio is not in platform/layers.txt"), std::string::npos) << faults[0];
}

TEST_F(PlantedTree, AListNamingAnUnknownRoomOrMissingFails) {
    Write("platform/layers.txt", "core:\nscene: core physics\nrender: scene\n");
    EXPECT_NE(Joined(CheckLayers(root)).find("scene may include physics, which is not a room"), std::string::npos);
    fs::remove(root / "platform/layers.txt");
    EXPECT_NE(Joined(CheckLayers(root)).find("cannot read"), std::string::npos);
}

}  // namespace
}  // namespace racer::test
