// The built game from the loading scene to the main menu, and a race, driven by scripts: with
// no ad network at all (every failure path logged, never stuck) and with racer-services on
// 127.0.0.1 serving both networks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "services/ServicesServer.h"
#include "tests/support/RunRacer.h"

namespace racer {
namespace {

using test::MakeTempDir;
using test::RunRacer;

// These tests run the built game as a separate process through RunRacer and judge it by its exit
// code, its log in run.err and, in some tests, the ad requests the server counted. A test starts
// the local server where it needs one, sets how an endpoint answers, writes a script file that
// waits for scenes or log lines and presses buttons, then launches the game and waits for it to
// end. The server therefore has to be running, with its modes set, before RunRacer is called. Join
// puts together the argument list from the run's own options, the stored ad identifiers and the
// server settings.
bool Has(const std::string& log, const std::string& line) { return log.find(line) != std::string::npos; }

// Lines in this order (others may come between).
void ExpectInOrder(const std::string& log, const std::vector<std::string>& lines) {
    // The search position moves past each match, so a line listed twice must be logged twice: the
    // loop test below asks for two "HandleAdClosed event received" lines, one per AdMob closing.
    // The assertion leaves only this helper, so the calling test still runs its remaining checks.
    std::size_t at = 0;
    for (const std::string& line : lines) {
        const std::size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << line << "\n" << log;
        at = found + line.size();
    }
}

// Saved-state entries for runs that begin at Loading or Race. Those runs skip the start-up scene,
// which is what normally writes the ad identifiers. The other three identifier keys stay unset
// here.
const std::vector<std::string> kIdentifiers = {
    "--set-state", "GoogleAdsID=string:ca-app-pub-1~2",    "--set-state", "GoogleInterstitial1=string:ca-app-pub-1/3",
    "--set-state", "FacebookInterstitial1=string:111_222",
};

// Keeps a running ad server for the length of one test, and a temporary folder that the test also
// uses for its state and script. It must outlive the RunRacer call, because its destructor stops
// the server the game talks to.
struct LocalAdServers {
    std::string dir = MakeTempDir();
    std::unique_ptr<services::ServicesServer> server;
    LocalAdServers() {
        // The site folder stays empty, since the tests using this fixture only ask for the ad
        // endpoints. It is a subfolder so that the script and the saved state written to the
        // parent are not among the served files.
        std::filesystem::create_directories(dir + "/site");
        services::ServicesOptions o;
        o.filesDir = dir + "/site";
        o.certDir = dir + "/cert";
        server = std::make_unique<services::ServicesServer>(o);
        std::string error;
        // A constructor cannot use the ASSERT macros, which return from the function. A failed
        // start is therefore recorded as a test failure with its reason, and the test goes on.
        EXPECT_TRUE(server->Start(error)) << error;
    }
    ~LocalAdServers() { server->Stop(); }
    // Points both networks at this one server under separate paths, and hands the game the
    // server's certificate as its CA bundle. Needs a started server, which the constructor sees
    // to.
    std::vector<std::string> Settings() const {
        return {"--setting", "admobServer=" + server->Origin() + "/admob", "--setting",
                "audienceNetworkServer=" + server->Origin() + "/audience", "--setting",
                "caBundle=" + server->CertificatePath()};
    }
    // Changes how one endpoint answers and leaves the others as they were. The text must be a mode
    // that Parse accepts, such as "stall:20", because the result is dereferenced at once. Call it
    // before RunRacer, which returns only when the game has ended.
    void Mode(const std::string& path, const std::string& text) {
        std::string error;
        server->SetMode(path, *services::EndpointMode::Parse(text, error));
    }
};

// The first list is taken by value and extended, so shared constants such as kIdentifiers stay
// unchanged and calls can be nested to chain three lists.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(Advertising, WithNoNetworkTheLoadingSceneReachesTheMainMenuLoggingEveryFailure) {
    const std::string dir = MakeTempDir();
    const std::string script = dir + "/script.txt";
    std::ofstream(script) << "waitscene MainMenu\nwait 1\nquit\n";
    // No ad server setting is passed, so AdMob must report its failure from the empty setting
    // alone. The test then checks that no request was attempted.
    const auto run = RunRacer(Join({"--headless", "--scene", "Loading", "--state-dir", dir, "--script", script,
                                    "--max-seconds", "30"},
                                   kIdentifiers));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ExpectInOrder(run.err, {"HandleFailedToReceiveAd event received with message: AdMob: no ad server in this run "
                            "(setting admobServer is empty)",
                            "Interstitial Ad not loaded!", "Carga de Menú principal en proceso..."});
    EXPECT_FALSE(Has(run.err, "after 30")) << "reached the main menu, not the time limit";
    EXPECT_FALSE(Has(run.err, "net: GET")) << "no request at all";
}

TEST(Advertising, WithBothNetworksServedTheLoadingAdvertisementIsClosedByTheScriptAndTheMenuLoads) {
    LocalAdServers ads;
    const std::string script = ads.dir + "/script.txt";
    std::ofstream(script) << "waitlog HandleAdOpened event received\n"
                             "press Interstitial/Close\n"  // not shown yet: said, does nothing
                             "wait 2\n"
                             "press Interstitial/Close\n"
                             "waitscene MainMenu\n"
                             "wait 1\n"
                             "quit\n";
    // The automatic closing is put at 50 seconds, far beyond the script's two-second wait, so the
    // advertisement closes through the scripted press. With a shorter time the headless run could
    // close it first and the second press would find nothing to close.
    const auto run = RunRacer(Join(Join({"--headless", "--scene", "Loading", "--state-dir", ads.dir, "--script", script,
                                         "--max-seconds", "60", "--setting", "interstitialAutoCloseSeconds=50"},
                                        kIdentifiers),
                                   ads.Settings()));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The first press comes as soon as the opening is logged and must be refused with the "is
    // hidden" line. Only the press two seconds later may produce the closing, and the menu loads
    // after that.
    ExpectInOrder(run.err, {"Cargamos menú principal mientras se muestra el Interstitial de AdMob",
                            "HandleAdOpened event received", "Interstitial/Close is hidden or not taking input",
                            "HandleAdClosed event received", "Cargando Menú Principal...",
                            "Carga de Menú principal en proceso..."});
    // The loading scene's AdMob request, then the main menu's two.
    EXPECT_EQ(ads.server->RequestCount("/admob/interstitial"), 2);
    EXPECT_EQ(ads.server->RequestCount("/audience/interstitial"), 1);
}

TEST(Advertising, AnAdMobFailureInTheLoadingSceneFallsBackAndTheHeadlessRunClosesTheReplacement) {
    LocalAdServers ads;
    ads.Mode("/admob/interstitial", "stall:20");  // still loading at 4 s, failing at 7 s
    const std::string script = ads.dir + "/script.txt";
    std::ofstream(script) << "waitscene MainMenu\nwait 1\nquit\n";
    // The 7-second client timeout is shorter than the 20-second stall, so the request ends as a
    // failure while the server is still holding it. No closing time or close press is given, which
    // leaves the replacement advertisement to the headless run itself.
    const auto run = RunRacer(Join(Join({"--headless", "--scene", "Loading", "--state-dir", ads.dir, "--script", script,
                                         "--max-seconds", "60", "--setting", "httpTimeoutSeconds=7"},
                                        kIdentifiers),
                                   ads.Settings()));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The Audience Network advertisement has to be loaded before the AdMob failure arrives, so
    // that it is ready to be shown in its place.
    ExpectInOrder(run.err, {"Interstitial ad loaded.", "HandleFailedToReceiveAd event received with message: ",
                            "Interstitial ad logged impression.", "ads: headless run, closing the Audience Network",
                            "Interstitial ad did close.", "Carga de Menú principal en proceso..."});
}

// A launch as a player makes it against the local services: the remote document (with its own
// ad identifiers) and the banner, then the loading scene's AdMob advertisement from the served
// network, closed by the headless run, then the main menu.
TEST(Advertising, ALaunchAgainstTheServicesShowsTheLoadingAdvertisementAndReachesTheMainMenu) {
    const std::string dir = MakeTempDir();
    // Sets up its own server instead of LocalAdServers because it needs the source tree's site
    // folder, from which config.json is served.
    services::ServicesOptions o;
    o.filesDir = RACER_SOURCE_DIR "/services/site";
    o.certDir = dir + "/cert";
    services::ServicesServer server(o);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    const std::string script = dir + "/launch.txt";
    std::ofstream(script) << "waitlog Imagen obtenida\n"
                             "wait 1\n"
                             "press Canvas/AutoPromoButton\n"
                             "waitscene MainMenu\n"
                             "wait 1\n"
                             "quit\n";
    // Without a scene argument the game opens its start-up scene. No identifiers are preset
    // either, since in this run they come from the remote document.
    const auto run = RunRacer({"--headless", "--state-dir", dir, "--script", script, "--max-seconds", "60",
                               "--setting", "remoteConfigUrl=" + server.Origin() + "/config.json",
                               "--setting", "admobServer=" + server.Origin() + "/admob",
                               "--setting", "audienceNetworkServer=" + server.Origin() + "/audience",
                               "--setting", "caBundle=" + server.CertificatePath()});
    const int adRequests = server.RequestCount("/admob/interstitial");
    server.Stop();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ExpectInOrder(run.err, {"Carga Loading Scene...", "Cargamos menú principal mientras se muestra el Interstitial de AdMob",
                            "HandleAdOpened event received", "ads: headless run, closing the AdMob interstitial",
                            "HandleAdClosed event received", "Carga de Menú principal en proceso..."});
    EXPECT_EQ(adRequests, 2) << "the loading scene's and the main menu's";
    EXPECT_FALSE(Has(run.err, "after 60")) << run.err;
}

// The whole loop through the shipped screens with both networks served: the main menu's Play
// shows Audience Network and goes on at once, the circuit selection's Play shows AdMob and waits
// for its closing, the race runs to its end; the script closes every advertisement.
TEST(Advertising, FromTheLoadingSceneThroughTheMenusToTheRaceWithEveryAdvertisementClosed) {
    LocalAdServers ads;
    const std::string script = ads.dir + "/loop.txt";
    // The script has no quit at its end: once the Race scene is reached, the autopilot drives on
    // and the run ends with the race or at the 600-second limit. The two-second waits give each
    // advertisement time to appear before its close button is pressed.
    std::ofstream(script) << "waitlog HandleAdOpened event received\n"
                             "wait 2\n"
                             "press Interstitial/Close\n"  // the loading scene's AdMob
                             "waitscene MainMenu\n"
                             "waitlog Interstitial ad loaded.\n"
                             "wait 0.5\n"
                             "press Canvas/MainMenu/Play\n"  // Audience Network, and on at once
                             "waitscene LevelSelection\n"
                             "wait 2\n"
                             "press Interstitial/Close\n"
                             "wait 1\n"
                             "press Canvas/LevelSelection/Play\n"  // AdMob: the race waits for it
                             "wait 2\n"
                             "press Interstitial/Close\n"
                             "waitscene Race\n";
    const auto run = RunRacer(Join(Join({"--headless", "--autopilot", "--scene", "Loading", "--state-dir", ads.dir,
                                         "--script", script, "--max-seconds", "600", "--setting",
                                         "interstitialAutoCloseSeconds=50"},
                                        kIdentifiers),
                                   ads.Settings()));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ExpectInOrder(run.err, {"HandleAdClosed event received", "Cargando Menú Principal...",
                            "Carga de Menú principal en proceso...", "Interstitial ad loaded.",
                            // the menu is gone when Audience Network reports its impression: no line;
                            // the circuit selection's AdMob closing starts the race
                            "HandleAdClosed event received"});
    // Here every press has to land, unlike in the test where an early press is part of the plan.
    // One refused press would mean an advertisement or menu was not up when the script expected
    // it.
    EXPECT_FALSE(Has(run.err, "is hidden or not taking input")) << run.err;
    EXPECT_NE(test::SummaryValue(run.out, "position"), "") << "the race ran to its end\n" << run.out << run.err;
}

TEST(Advertising, TheRacesAdvertisementAtThePauseTakesTheInputUntilClosed) {
    LocalAdServers ads;
    const std::string script = ads.dir + "/script.txt";
    std::ofstream(script) << "wait 6\n"
                             "press Canvas/HUD/PauseButton\n"
                             "wait 1\n"
                             "press Canvas/PauseMenu/Resume\n"  // under the advertisement: does nothing
                             "wait 2\n"
                             "press Interstitial/Close\n"
                             "wait 0.5\n"
                             "press Canvas/PauseMenu/Resume\n"
                             "wait 1\n"
                             "quit\n";
    const auto run = RunRacer(Join(Join({"--headless", "--scene", "Race", "--autopilot", "--state-dir", ads.dir,
                                         "--script", script, "--max-seconds", "60", "--setting",
                                         "interstitialAutoCloseSeconds=50"},
                                        kIdentifiers),
                                   ads.Settings()));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The first expected text is the GoogleInterstitial1 value stored through kIdentifiers, so the
    // log must name that ad unit. Next the early Resume press must be refused, and only then may
    // the advertisement close.
    ExpectInOrder(run.err, {"ca-app-pub-1/3", "Canvas/PauseMenu/Resume is hidden or not taking input",
                            "HandleAdClosed event received"});
    // The refused Resume is expected, but the Close press must find the advertisement on screen,
    // so only its own refusal line is ruled out.
    EXPECT_FALSE(Has(run.err, "Interstitial/Close is hidden")) << run.err;
}

TEST(Advertising, TheRaceWithAFailingAdMobShowsAudienceNetworkAndRacesOnToTheEnd) {
    LocalAdServers ads;
    // Only the AdMob path answers with 503; the Audience Network path keeps its normal answer and
    // can supply the replacement.
    ads.Mode("/admob/interstitial", "fail:503:Ad server busy");
    const auto run = RunRacer(Join(Join({"--headless", "--scene", "Race", "--autopilot", "--state-dir", ads.dir,
                                         "--max-seconds", "400"},
                                        kIdentifiers),
                                   ads.Settings()));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ExpectInOrder(run.err, {"Interstitial ad loaded.", "Interstitial ad logged impression.",
                            "ads: headless run, closing the Audience Network interstitial", "Interstitial ad did close."});
    EXPECT_NE(test::SummaryValue(run.out, "position"), "") << "the race ran to its end" << run.out;
}

}  // namespace
}  // namespace racer
