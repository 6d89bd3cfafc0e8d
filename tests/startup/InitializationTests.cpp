/*
 * Runs the shipped start-up scene in the engine and checks what it leaves behind: widgets, log
 * lines, stored identifiers, opened links and the scene that follows. Looped cases build a fresh
 * StartupFixture each time, so they share no state. Order matters: the server has to exist before
 * its modes are set, and the settings have to be final before StartScene, which makes the HTTP
 * client from them. RunUntil then turns frames until a log line, widget or scene appears. A good
 * run waits at the banner; a failed document or picture leads straight on to the loading scene.
 */
#include <gtest/gtest.h>

#include "tests/startup/StartupSceneFixture.h"

namespace racer {
namespace {

using test::kDocumentIds;
using test::kEarlierIds;
using test::StartupFixture;
using services::EndpointMode;

// Turns a text such as "status:404" into the mode SetMode takes. A text that does not parse fails
// the test with the parser's message, yet a default mode is returned so that the calling
// expression still has a value.
EndpointMode Mode(const std::string& text) {
    std::string error;
    auto mode = EndpointMode::Parse(text, error);
    EXPECT_TRUE(mode) << error;
    return mode.value_or(EndpointMode{});
}

TEST(StartupScene, DocumentAndPictureArriveAndTheBannerWaitsForThePlayer) {
    // Pressing either button ends the start-up scene, so each of the two ways out needs a fixture
    // of its own.
    for (const bool followLink : {false, true}) {
        SCOPED_TRACE(followLink ? "open-link button" : "close button");
        StartupFixture t;
        t.StartServer();
        t.StartScene();
        ASSERT_TRUE(t.RunUntil([&] { return t.Logged("Imagen obtenida"); }));
        t.Frame();
        EXPECT_TRUE(t.Shown("Canvas/PromoImage"));
        EXPECT_TRUE(t.Shown("Canvas/CloseAdButton"));
        EXPECT_TRUE(t.Shown("Canvas/AutoPromoButton"));
        EXPECT_FALSE(t.Shown("Canvas/FetchBar"));
        // The document lists the facebook group first, but StoredIds reads the keys in their
        // writing order, google before facebook, and kDocumentIds follows that order.
        EXPECT_EQ(t.StoredIds(), kDocumentIds);
        EXPECT_TRUE(t.Logged(kDocumentIds[0]));
        // Startup() returns null once another scene is active, so this has to hold before the
        // pointer is used below.
        ASSERT_TRUE(t.Startup());
        EXPECT_EQ(t.Startup()->autoPromoAddress, "https://127.0.0.1/promo?from=racer");
        EXPECT_FALSE(t.Startup()->urlError);

        // The 64 x 32 picture, whole, centred, as large as the screen allows; the open-link
        // button covers it and the close button sits in its top-right corner.
        auto* image = t.Object("Canvas/PromoImage")->GetComponent<Image>();
        EXPECT_EQ(image->pixelWidth, 64);
        EXPECT_EQ(image->pixelHeight, 32);
        // The picture may take up to 1200 x 640. For 64 x 32 the possible scales are 1200 / 64 =
        // 18.75 and 640 / 32 = 20; the smaller one wins and gives 1200 x 600.
        EXPECT_EQ(image->size, Vec2(1200.0f, 600.0f));
        EXPECT_EQ(image->offset, Vec2(0.0f));
        auto* open = t.Object("Canvas/AutoPromoButton")->GetComponent<Button>();
        EXPECT_EQ(open->size, image->size);
        EXPECT_EQ(open->offset, image->offset);
        auto* close = t.Object("Canvas/CloseAdButton")->GetComponent<Button>();
        // Offsets count from the centre, so half the picture's size, (600, 300), is its top-right
        // corner; moving 36 inwards on both axes gives (564, 264).
        EXPECT_EQ(close->offset, Vec2(600.0f - 36.0f, 300.0f - 36.0f));

        // No time limit: a minute of frames later the banner still waits.
        t.f.engine.RunFor(60.0f);
        // The minute passed on the simulated clock, so it costs no real minute of waiting.
        EXPECT_EQ(t.f.engine.ActiveSceneIndex(), 0);
        EXPECT_FALSE(t.Logged("Carga Loading Scene..."));

        // The press opens the link and asks for the next scene in the same step.
        (followLink ? open : close)->Click();
        // No frame has run since the click, so this shows that the press itself triggers the load
        // request. The active scene changes in the frame run below.
        EXPECT_TRUE(t.Logged("Carga Loading Scene..."));
        // The close button has to leave without opening anything, hence the empty list.
        EXPECT_EQ(t.opener.opened, followLink ? std::vector<std::string>{"https://127.0.0.1/promo?from=racer"}
                                              : std::vector<std::string>{});
        EXPECT_FALSE(t.Shown("Canvas/PromoImage"));
        EXPECT_FALSE(t.Shown("Canvas/AutoPromoButton"));
        t.Frame();
        EXPECT_EQ(t.f.engine.ActiveSceneName(), "Loading");
        // The loading scene hands on to the main menu after its four seconds (no ad network is
        // lent here; the main menu is missing: an empty scene).
        ASSERT_TRUE(t.RunUntil([&] { return t.f.engine.ActiveSceneName() == "MainMenu"; }));
        EXPECT_EQ(t.StoredIds(), kDocumentIds);
    }
}

// While the document is on its way the screen keeps moving, however long the request takes.
TEST(StartupScene, TheFetchIndicatorMovesWhileTheDocumentIsAwaited) {
    StartupFixture t;
    t.StartServer();
    // The mode is set after StartServer, which creates the server, and before StartScene, so that
    // the first request already meets it.
    t.server->SetMode("/config.json", Mode("stall:30"));
    t.StartScene();
    auto* bar = t.Object("Canvas/FetchBar")->GetComponent<Image>();
    std::vector<float> fills;
    // 40 frames last 40 / 60 = 0.67 s, a little over half of the 1.2 s sweep. A full sweep takes
    // 72 frames, so with a longer loop the fill could start over and break the strictly growing
    // check.
    for (int i = 0; i < 40; ++i) {
        t.Frame();
        fills.push_back(bar->fillAmount);
    }
    // Still being in scene 0 shows that the fills above were all taken while the document was
    // awaited.
    EXPECT_EQ(t.f.engine.ActiveSceneIndex(), 0);
    EXPECT_TRUE(t.Shown("Canvas/FetchBar"));
    // 40 frames of 1/60 s on a 1.2 s sweep: the fill grows every frame.
    for (std::size_t i = 1; i < fills.size(); ++i) EXPECT_GT(fills[i], fills[i - 1]) << "frame " << i;
}

TEST(StartupScene, PicturesOfAnyShapeFitTheScreenWhole) {
    struct Case {
        int width, height;
        Vec2 size;
    };
    // Wide, tall and exact fit, each scaled by the smaller of 1200 / width and 640 / height: 2000
    // x 100 shrinks by 0.6, 10 x 40 grows by 16, and 1200 x 640 stays as it is.
    for (const Case& c : {Case{2000, 100, {1200.0f, 60.0f}}, Case{10, 40, {160.0f, 640.0f}},
                          Case{1200, 640, {1200.0f, 640.0f}}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        StartupFixture t;
        // Replaces the 64 x 32 picture that the fixture's constructor wrote, before the server can
        // hand it out.
        t.WriteFile("banner.png", test::PngBytes(c.width, c.height));
        t.StartServer();
        t.StartScene();
        ASSERT_TRUE(t.RunUntil([&] { return t.Logged("Imagen obtenida"); }));
        // The button is checked along with the picture because it has to cover it whatever the
        // shape. The casts give both pointers the one type the list needs.
        for (const Widget* w : {static_cast<Widget*>(t.Object("Canvas/PromoImage")->GetComponent<Image>()),
                                static_cast<Widget*>(t.Object("Canvas/AutoPromoButton")->GetComponent<Button>())}) {
            EXPECT_NEAR(w->size.x, c.size.x, 1e-3f);
            EXPECT_NEAR(w->size.y, c.size.y, 1e-3f);
        }
    }
}

// Every way the document can fail to arrive, on a first run and after an earlier run stored
// its identifiers: no banner, nothing of this scene logged but the load, the next scene at once.
TEST(StartupScene, DocumentNotFetchedKeepsStoredOrBuiltInIdentifiers) {
    struct Case {
        const char* name;
        // Runs between StartServer and StartScene: it may need the server object, has to override
        // settings that StartServer wrote, and must be done before the client is made from them.
        std::function<void(StartupFixture&)> arrange;
    };
    const std::vector<Case> cases = {
        {"404", [](StartupFixture& t) { t.server->SetMode("/config.json", Mode("status:404")); }},
        {"500", [](StartupFixture& t) { t.server->SetMode("/config.json", Mode("status:500")); }},
        {"connection refused",
         [](StartupFixture& t) {
             // The port was bound and closed again, so nothing listens there and the connection is
             // refused although the test's own server is running.
             t.Settings().SetString(settings::kRemoteConfigUrl,
                                    "https://127.0.0.1:" + std::to_string(test::UnusedLoopbackPort()) + "/config.json");
         }},
        {"stall past the time limit",
         [](StartupFixture& t) {
             t.server->SetMode("/config.json", Mode("stall:30"));
             // This limit is far below the 15 s of wall time that RunUntil allows, so the request
             // gives up before the test does.
             t.Settings().SetNumber(settings::kHttpTimeoutSeconds, 0.4);
         }},
        {"certificate of someone else",
         [](StartupFixture& t) {
             std::string error;
             const auto other = services::WriteCertificate(t.dir + "/other", error);
             // Inside the lambda a failed ASSERT_TRUE returns from the lambda alone; the test body
             // that called it still goes on.
             ASSERT_TRUE(other) << error;
             // The client is given a certificate other than the one its server presents, so
             // verification has to fail and no document arrives.
             t.Settings().SetString(settings::kCaBundle, other->certificate);
         }},
        {"redirect down to http",
         [](StartupFixture& t) {
             // The target is the same server, port and path, which leaves the change from https to
             // http as the point of this case.
             t.server->SetMode("/config.json", Mode("redirect:http://127.0.0.1:" + std::to_string(t.server->Port()) +
                                                    "/config.json"));
         }},
        {"no address set", [](StartupFixture& t) { t.Settings().SetString(settings::kRemoteConfigUrl, ""); }},
    };
    for (const Case& c : cases) {
        for (const bool earlierRun : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (earlierRun ? ", after an earlier run" : ", first run"));
            StartupFixture t;
            t.StartServer();
            c.arrange(t);
            if (earlierRun) t.StoreIds(kEarlierIds);
            t.StartScene();
            ASSERT_TRUE(t.RunUntil([&] { return t.Logged("Carga Loading Scene..."); }));
            // The load asked for in that frame has taken effect at its end.
            EXPECT_EQ(t.f.engine.ActiveSceneName(), "Loading");
            EXPECT_FALSE(t.Logged("Imagen obtenida"));
            EXPECT_FALSE(t.Logged("Error al recibir"));
            // A failed fetch leaves earlier values as they were. On a first run the built-in ones
            // are expected: three google identifiers from the settings and "00000" for each of the
            // three facebook ones.
            EXPECT_EQ(t.StoredIds(), earlierRun ? kEarlierIds : t.DefaultIds());
            // The banner's address comes from the document, so without a document there is no
            // picture to ask for.
            if (t.server) EXPECT_EQ(t.server->RequestCount("/banner.png"), 0);
        }
    }
}

// The identifiers do not depend on the picture: the document has already been accepted when the
// banner fails, so its six values replace the earlier ones.
TEST(StartupScene, PictureNotFetchedStoresTheDocumentsIdentifiersAndMovesOn) {
    struct Case {
        const char* name;
        std::function<void(StartupFixture&)> arrange;
        const char* error;  // the end of the logged line
    };
    const std::vector<Case> cases = {
        {"404", [](StartupFixture& t) { t.server->SetMode("/banner.png", Mode("status:404")); }, "HTTP 404"},
        {"not a picture", [](StartupFixture& t) { t.server->SetMode("/banner.png", Mode("garbage")); }, "not an image"},
        {"too many pixels", [](StartupFixture& t) { t.WriteFile("banner.png", test::PngBytes(4097, 1)); },
         "image too large"},
        {"not an http(s) address",
         [](StartupFixture& t) {
             std::string doc = test::GoodDocument();
             // 19 is the length of "@ORIGIN@/banner.png", 8 + 11 characters. The text has to occur
             // in GoodDocument, since find would otherwise return npos and replace would throw.
             doc.replace(doc.find("@ORIGIN@/banner.png"), 19, "file:///etc/passwd");
             t.WriteFile("config.json", doc);
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartupFixture t;
        t.StartServer();
        c.arrange(t);
        t.StoreIds(kEarlierIds);
        t.StartScene();
        ASSERT_TRUE(t.RunUntil([&] { return t.Logged("Carga Loading Scene..."); }));
        bool found = false;
        // The prefix and the reason have to stand in the same line, which two calls of Logged
        // could not show. An empty c.error is found in any line, so the last case checks the
        // prefix alone.
        for (const std::string& line : t.f.log.Lines())
            if (line.rfind("Error al recibir: ", 0) == 0 && line.find(c.error) != std::string::npos) found = true;
        EXPECT_TRUE(found) << "no \"Error al recibir: ..." << c.error << "\" line";
        EXPECT_FALSE(t.Logged("Imagen obtenida"));
        EXPECT_EQ(t.StoredIds(), kDocumentIds);
        EXPECT_EQ(t.f.engine.ActiveSceneName(), "Loading");
    }
}

// Documents that arrive without the expected shape are treated as not fetched: the earlier
// identifiers stay, the picture is never asked for, the next scene follows at once.
TEST(StartupScene, MalformedDocumentsTakeTheFailedFetchWay) {
    // These are valid fragments for the first, second and fourth elements of a good document.
    // Cases built from them keep the other parts intact, so the damaged part is what gets the
    // document rejected.
    const std::string fb = R"({ "Ads": { "facebook_id": "x" } })";
    const std::string gg = R"({ "Ads": { "google_id": "y" } })";
    const std::string bn = R"({ "Ads": { "Imagen": "@ORIGIN@/banner.png", "URL": "https://127.0.0.1/" } })";
    struct Case {
        const char* name;
        std::string document;
    };
    const std::vector<Case> cases = {
        {"empty body", ""},
        {"not JSON at all", "\x89PNG garbage {{{"},
        {"no AdGroup array", "{ \"Groups\": [" + fb + "," + gg + ", {}, " + bn + "] }"},
        {"AdGroup is an object", "{ \"AdGroup\": { \"a\": " + fb + " } }"},
        {"three elements", "{ \"AdGroup\": [" + fb + "," + gg + "," + bn + "] }"},
        {"element without Ads", "{ \"AdGroup\": [" + fb + ", { \"Adz\": {} }, {}, " + bn + "] }"},
        {"Ads is an array", "{ \"AdGroup\": [" + fb + ", { \"Ads\": [{ \"google_id\": \"y\" }] }, {}, " + bn + "] }"},
        {"unbalanced braces", "{ \"AdGroup\": [" + fb + "," + gg + ", {}, { \"Ads\": { \"URL\": \"a\" } ]"},
        {"array never closed", "{ \"AdGroup\": [" + fb + "," + gg + ", {}, " + bn},
        {"brace in a string cuts the object short",
         "{ \"AdGroup\": [" + fb + ", { \"Ads\": { \"google_id\": \"}\" } }, {}, " + bn + "] }"},
        {"fragment the reader cannot read", "{ \"AdGroup\": [" + fb + ", { \"Ads\": { 'google_id': 1 } }, {}, " + bn + "] }"},
        {"identifier is a number", "{ \"AdGroup\": [{ \"Ads\": { \"facebook_id\": 5 } }," + gg + ", {}, " + bn + "] }"},
        {"link is null", "{ \"AdGroup\": [" + fb + "," + gg + ", {}, { \"Ads\": { \"Imagen\": \"a\", \"URL\": null } }] }"},
        {"identifier is an object",
         "{ \"AdGroup\": [" + fb + ", { \"Ads\": { \"google_id\": {} } }, {}, " + bn + "] }"},
        {"invalid UTF-8 in a string", "{ \"AdGroup\": [" + fb + ", { \"Ads\": { \"google_id\": \"\xff\xfe\" } }, {}, " + bn + "] }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartupFixture t;
        t.WriteFile("config.json", c.document);
        t.StartServer();
        t.StoreIds(kEarlierIds);
        t.StartScene();
        ASSERT_TRUE(t.RunUntil([&] { return t.Logged("Carga Loading Scene..."); }));
        EXPECT_TRUE(t.Logged("net: remote configuration from")) << "no line says why";
        // Several of these documents hold an intact banner element, and it still must not be used:
        // a malformed document is rejected as a whole.
        EXPECT_EQ(t.server->RequestCount("/banner.png"), 0);
        EXPECT_FALSE(t.Logged("Error al recibir"));
        EXPECT_FALSE(t.Logged("Imagen obtenida"));
        // The same goes for identifiers: a valid facebook group beside a damaged google group is
        // not stored, and all six earlier values remain.
        EXPECT_EQ(t.StoredIds(), kEarlierIds);
        EXPECT_EQ(t.f.engine.ActiveSceneName(), "Loading");
    }
    // The server's own garbage answer, too.
    StartupFixture t;
    // Nothing was stored before this run, so here the failed fetch has to end with the built-in
    // identifiers.
    t.StartServer();
    t.server->SetMode("/config.json", Mode("garbage"));
    t.StartScene();
    ASSERT_TRUE(t.RunUntil([&] { return t.Logged("Carga Loading Scene..."); }));
    EXPECT_EQ(t.StoredIds(), t.DefaultIds());
}

TEST(StartupScene, AnIdentifierLeftOutKeepsTheStoredValue) {
    StartupFixture t;
    // Leaves out google_inter_1, facebook_id and facebook_inter_1, and gives facebook_inter_2 as
    // an empty string.
    t.WriteFile("config.json", R"({ "AdGroup": [
        { "Ads": { "facebook_inter_2": "" } },
        { "Ads": { "google_id": "doc-g", "google_inter_2": "doc-g2" } },
        {},
        { "Ads": { "Imagen": "@ORIGIN@/banner.png", "URL": "https://127.0.0.1/" } } ] })");
    t.StartServer();
    t.StoreIds(kEarlierIds);
    t.StartScene();
    ASSERT_TRUE(t.RunUntil([&] { return t.Logged("Imagen obtenida"); }));
    // A key given as "" is a value like any other; a key left out keeps what was stored.
    EXPECT_EQ(t.StoredIds(), (std::vector<std::string>{"doc-g", "earlier-g1", "doc-g2", "earlier-f", "earlier-f1", ""}));
}

TEST(StartupScene, ALinkThatIsNotHttpIsNotOpenedAndTheBannerStillLeaves) {
    // None of these links holds a quote or backslash, so they can go into the JSON text unescaped.
    // The last one begins with https and has to be refused all the same.
    for (const std::string link : {"javascript:alert(1)", "file:///etc/passwd", "", "https://x/ --flag"}) {
        SCOPED_TRACE(link);
        StartupFixture t;
        std::string doc = test::GoodDocument();
        const std::string old = "https://127.0.0.1/promo?from=racer";
        doc.replace(doc.find(old), old.size(), link);
        t.WriteFile("config.json", doc);
        t.StartServer();
        t.StartScene();
        ASSERT_TRUE(t.RunUntil([&] { return t.Shown("Canvas/AutoPromoButton"); }));
        t.Object("Canvas/AutoPromoButton")->GetComponent<Button>()->Click();
        EXPECT_TRUE(t.opener.opened.empty());
        // The link reaches the opener once and unchanged, the empty one included, and is recorded
        // as refused.
        EXPECT_EQ(t.opener.refused, std::vector<std::string>{link});
        t.Frame();
        EXPECT_EQ(t.f.engine.ActiveSceneName(), "Loading");
    }
}

TEST(StartupScene, WithoutAnAddressNothingIsRequestedAndTheNextSceneFollowsAtOnce) {
    StartupFixture t;  // the built-in settings: remoteConfigUrl empty
    t.StartScene();
    t.Frame();
    // A single frame is enough, because there is no request to wait for.
    EXPECT_TRUE(t.Logged("Carga Loading Scene..."));
    EXPECT_EQ(t.f.engine.ActiveSceneName(), "Loading");
    EXPECT_EQ(t.StoredIds(), t.DefaultIds());
    // The loading scene's four seconds; with no ad network lent, its chain goes straight on.
    ASSERT_TRUE(t.RunUntil([&] { return t.f.engine.ActiveSceneName() == "MainMenu"; }));
    EXPECT_TRUE(t.Logged("scenes/no-such-menu.json"));  // one line for the missing scene file
}

}  // namespace
}  // namespace racer
