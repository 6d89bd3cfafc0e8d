// A launch as a player makes it: no scene named, no remote configuration address (the shipped
// settings), no server anywhere. The start-up scene moves on to the loading scene, and that to
// the main menu.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "services/ServicesServer.h"
#include "tests/support/RunRacer.h"

namespace racer {
namespace {

using test::MakeTempDir;
using test::RunRacer;

TEST(Launch, WithoutAServerReachesTheLoadingSceneThenTheMainMenu) {
    const std::string dir = MakeTempDir();
    const std::string script = dir + "/launch.txt";
    std::ofstream(script) << "waitscene Loading\n"
                             "waitscene MainMenu\n"
                             "quit\n";
    const auto run = RunRacer({"--headless", "--state-dir", dir, "--script", script, "--max-seconds", "30"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("Carga Loading Scene..."), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("in scene MainMenu"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("after 30"), std::string::npos) << run.err;  // got there, not timed out

    // The six identifiers are stored with their built-in values on a first launch.
    const auto dump = RunRacer({"--state-dir", dir, "--dump-state"});
    EXPECT_NE(dump.out.find("FacebookAdsID"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("00000"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("GoogleInterstitial2"), std::string::npos) << dump.out;
}

// The whole flow against a local services server serving the shipped sample document and
// banner: the banner waits, its picture is touched, the link is "opened" (a headless run only
// logs it) and the game moves on.
TEST(Launch, AgainstTheServicesServerTheBannerLinkLeadsOn) {
    const std::string dir = MakeTempDir();
    services::ServicesOptions options;
    options.filesDir = RACER_SOURCE_DIR "/services/site";
    options.certDir = dir + "/cert";
    services::ServicesServer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;

    const std::string script = dir + "/launch.txt";
    std::ofstream(script) << "waitlog Imagen obtenida\n"
                             "wait 5\n"  // the banner waits for the player
                             "press Canvas/AutoPromoButton\n"
                             "waitscene MainMenu\n"
                             "quit\n";
    const auto run = RunRacer({"--headless", "--state-dir", dir, "--script", script, "--max-seconds", "60",
                               "--setting", "remoteConfigUrl=" + server.Origin() + "/config.json",
                               "--setting", "caBundle=" + server.CertificatePath()});
    server.Stop();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("net: headless run, not opening https://example.com/racer"), std::string::npos) << run.err;
    const auto shown = run.err.find("Imagen obtenida");
    const auto left = run.err.find("Carga Loading Scene...");
    ASSERT_NE(shown, std::string::npos) << run.err;
    ASSERT_NE(left, std::string::npos) << run.err;
    EXPECT_LT(shown, left);
    EXPECT_NE(run.err.find("in scene MainMenu"), std::string::npos) << run.err;
    EXPECT_EQ(server.RequestCount("/banner.png"), 1);

    const auto dump = RunRacer({"--state-dir", dir, "--dump-state"});
    EXPECT_NE(dump.out.find("ca-app-pub-0000000000000000~1000000001"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("100000000000001_200000000000002"), std::string::npos) << dump.out;
}

// Escape (a gamepad's B) backs out of the banner as its X does: a player without a pointer is
// never kept on the start-up screen, and backing out does not follow the link.
TEST(Launch, EscapeClosesTheBanner) {
    const std::string dir = MakeTempDir();
    services::ServicesOptions options;
    options.filesDir = RACER_SOURCE_DIR "/services/site";
    options.certDir = dir + "/cert";
    services::ServicesServer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;

    const std::string script = dir + "/launch.txt";
    std::ofstream(script) << "waitlog Imagen obtenida\n"
                             "wait 1\n"
                             "key Escape\n"
                             "waitscene MainMenu\n"
                             "quit\n";
    const auto run = RunRacer({"--headless", "--state-dir", dir, "--script", script, "--max-seconds", "30",
                               "--setting", "remoteConfigUrl=" + server.Origin() + "/config.json",
                               "--setting", "caBundle=" + server.CertificatePath()});
    server.Stop();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("in scene MainMenu"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("not opening"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace racer
