/*
 * Exercises the HTTPS file server over loopback, both inside the test process and as a program of
 * its own. The certificate ties the parts together: the server side writes it to a directory, and
 * clients that verify are given that same file as their trusted authority. The port and
 * certificate path are therefore read only after the server has started. Modes set per path then
 * change how a file is answered, and the request count shows when a request has arrived.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/core/Log.h"
#include "platform/net/HttpClient.h"
#include "services/Certificate.h"
#include "services/ServicesServer.h"
#include "tests/support/ServicesPeer.h"

// POSIX leaves this declaration to the program. It must stand outside the namespaces, since inside
// one it would name a different variable. The spawned server inherits its environment through it.
extern char** environ;

namespace racer {
namespace {

using test::Mode;
using test::PollUntilDone;
using test::ServicesPeer;

// A file that cannot be opened gives an empty string and no error, so callers have to check the
// contents.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Certificate, MadeOnceReusedAfterwardsWithAPrivateKey) {
    // The certificate goes one level below the temporary directory, which is why the clean-up at
    // the end removes the parent path.
    const std::string dir = test::MakeNetTempDir() + "/cert";
    std::string error;
    const auto first = services::EnsureCertificate(dir, error);
    ASSERT_TRUE(first) << error;
    struct stat st{};
    ASSERT_EQ(::stat(first->key.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds. What remains must be read and
    // write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(ReadAll(first->certificate).find("BEGIN CERTIFICATE"), std::string::npos);
    // The text is kept, not just the path, because later calls use the same directory and may
    // overwrite the file.
    const std::string pem = ReadAll(first->certificate);
    const auto again = services::EnsureCertificate(dir, error);
    ASSERT_TRUE(again);
    EXPECT_EQ(ReadAll(again->certificate), pem) << "a second start reuses the certificate its clients trust";
    // Unlike EnsureCertificate, this call replaces a certificate that is already there, so the
    // text must differ.
    const auto fresh = services::WriteCertificate(dir, error);
    ASSERT_TRUE(fresh);
    EXPECT_NE(ReadAll(fresh->certificate), pem);
    std::filesystem::remove_all(std::filesystem::path(dir).parent_path());
}

TEST(ServicesServer, TheShippedSiteIsADocumentOfTheExpectedShapeNamingABannerOnTheServer) {
    Logger log;
    log.SetEchoToStderr(false);
    // A proxy set in the environment would otherwise be asked for the loopback addresses too.
    test::BypassProxiesForLoopback();
    services::ServicesOptions o;
    o.filesDir = RACER_SERVICES_SITE_DIR;
    o.certDir = test::MakeNetTempDir();
    services::ServicesServer server(o);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    HttpSettings trust;
    trust.caBundle = server.CertificatePath();
    HttpClient http(trust, log);

    auto doc = http.GetText(server.Origin() + "/config.json");
    // The request is not finished when GetText returns. It has to be polled to its end before the
    // result can be judged.
    ASSERT_TRUE(PollUntilDone(http, *doc));
    ASSERT_TRUE(doc->Succeeded()) << doc->Error();
    const auto json = nlohmann::json::parse(doc->Body());
    const auto& group = json.at("AdGroup");
    // The groups are told apart by their position, so both their number and their order are part
    // of the expected shape.
    ASSERT_EQ(group.size(), 4u);
    for (const char* key : {"facebook_id", "facebook_inter_1", "facebook_inter_2"})
        EXPECT_TRUE(group[0].at("Ads").at(key).is_string()) << key;
    for (const char* key : {"google_id", "google_inter_1", "google_inter_2"})
        EXPECT_TRUE(group[1].at("Ads").at(key).is_string()) << key;
    // The third group has to be present without an Ads entry, so that the banner's group stays at
    // index 3.
    EXPECT_FALSE(group[2].contains("Ads"));
    const std::string imagen = group[3].at("Ads").at("Imagen");
    EXPECT_EQ(imagen, server.Origin() + "/banner.png");
    // Searching backwards from position 0 can match only at the very start, so 0 means that the
    // address begins with https.
    EXPECT_EQ(group[3].at("Ads").at("URL").get<std::string>().rfind("https://", 0), 0u);
    // Strings with braces would upset the brace-counting extractor the game uses.
    const std::string body = doc->Body();
    EXPECT_EQ(std::count(body.begin(), body.end(), '{'), std::count(body.begin(), body.end(), '}'));

    auto banner = http.GetImage(imagen);
    ASSERT_TRUE(PollUntilDone(http, *banner));
    ASSERT_TRUE(banner->Succeeded()) << banner->Error();
    EXPECT_EQ(banner->Image().width, 800);
    EXPECT_EQ(banner->Image().height, 400);
    server.Stop();
    std::filesystem::remove_all(o.certDir);
}

TEST(ServicesServer, TheControlEndpointSwitchesModesAndOnlyPlainNamesAreServed) {
    ServicesPeer peer;
    ASSERT_TRUE(peer.started);
    peer.WriteFile("config.json", "{}");
    peer.WriteFile(".hidden", "secret");
    httplib::SSLClient control("127.0.0.1", peer.server->Port());
    control.set_ca_cert_path(peer.server->CertificatePath().c_str());
    control.enable_server_certificate_verification(true);

    auto get = [&](const std::string& path) {
        auto r = control.Get(path.c_str());
        // No response at all, such as a failed connection or handshake, becomes -1 and cannot be
        // mistaken for an HTTP status.
        return r ? r->status : -1;
    };
    EXPECT_EQ(get("/config.json"), 200);
    auto set = control.Post("/control/mode?path=/config.json&mode=status:503", "", "text/plain");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->status, 200);
    EXPECT_EQ(get("/config.json"), 503);
    auto bad = control.Post("/control/mode?path=/config.json&mode=sometimes", "", "text/plain");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
    EXPECT_NE(bad->body.find("mode must be"), std::string::npos);
    EXPECT_EQ(get("/config.json"), 503) << "a refused mode changed nothing";
    auto reset = control.Post("/control/reset", "", "text/plain");
    ASSERT_TRUE(reset);
    EXPECT_EQ(get("/config.json"), 200);
    // The four are the GET requests made so far: 200, 503, 503 and 200. Posts to the control paths
    // are not counted under this name, and the reset leaves the count alone.
    EXPECT_EQ(peer.server->RequestCount("/config.json"), 4);

    // The hidden file does exist, so its 404 comes from its name. The percent-encoded path spells
    // ../ and must be refused in that form too, and the last one has a directory in front of the
    // name.
    for (const char* path : {"/.hidden", "/..", "/../etc/passwd", "/%2e%2e%2fetc%2fpasswd", "/site/config.json"})
        EXPECT_EQ(get(path), 404) << path;

    // Garbage is neither a document nor a picture.
    peer.server->SetMode("/config.json", Mode("garbage"));
    auto garbage = control.Get("/config.json");
    ASSERT_TRUE(garbage);
    EXPECT_EQ(garbage->status, 200);
    // With exceptions turned off, a failed parse gives a discarded value that can be tested.
    EXPECT_TRUE(nlohmann::json::parse(garbage->body, nullptr, false).is_discarded());
    EXPECT_EQ(garbage->body.find('{'), std::string::npos);
}

TEST(ServicesServer, StopEndsAStallAtOnce) {
    ServicesPeer peer;
    ASSERT_TRUE(peer.started);
    peer.WriteFile("config.json", "{}");
    peer.server->SetMode("/config.json", Mode("stall:60"));
    // The request blocks until it is answered or cut off, so it needs a thread of its own while
    // the test calls Stop.
    std::thread asking([&] {
        httplib::SSLClient c("127.0.0.1", peer.server->Port());
        c.enable_server_certificate_verification(false);  // this test only waits for the stall
        c.Get("/config.json");
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Stop must not come before the request has arrived, or there would be no stall to end. The
    // deadline keeps a lost request from hanging the test here.
    while (peer.server->RequestCount("/config.json") == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto start = std::chrono::steady_clock::now();
    peer.server->Stop();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
    // Joined only after Stop, since before that the thread would sit out the stall.
    asking.join();
}

TEST(ServicesServer, TheProgramPrintsItsPortAndCertificateAndEndsOnTerm) {
    const std::string dir = test::MakeNetTempDir();
    const std::string out = dir + "/out.txt";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // Descriptor 1 is the child's standard output, sent to a file that the test can read while the
    // program runs.
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string certDir = dir + "/cert";
    // Port 0 asks the system for any free port, so the test has to learn the number from the
    // output.
    std::vector<std::string> args = {RACER_SERVICES_BINARY, "--port", "0", "--cert-dir", certDir, "--mode",
                                     "/config.json=status:404"};
    // The pointers lead into the strings of args, which must stay unchanged until the spawn. The
    // list ends with a null pointer, as argv requires.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, RACER_SERVICES_BINARY, &files, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&files);

    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The origin line is awaited as the sign that the output is ready; the port and certificate
    // lines are then looked up in the same text.
    while (text.find("origin: ") == std::string::npos && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        text = ReadAll(out);
    }
    const auto port = text.find("port: ");
    ASSERT_NE(port, std::string::npos) << text;
    EXPECT_NE(text.find("certificate: " + certDir + "/cert.pem\n"), std::string::npos) << text;
    // The 6 is the length of "port: ", and atoi stops at the first character that is not a digit.
    const int number = std::atoi(text.c_str() + port + 6);
    EXPECT_GT(number, 0);

    Logger log;
    log.SetEchoToStderr(false);
    test::BypassProxiesForLoopback();
    HttpSettings trust;
    trust.caBundle = certDir + "/cert.pem";
    HttpClient http(trust, log);
    auto r = http.GetText("https://127.0.0.1:" + std::to_string(number) + "/config.json");
    ASSERT_TRUE(PollUntilDone(http, *r));
    EXPECT_EQ(r->Error(), "HTTP 404") << "--mode applies from the start";

    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The program has to handle the signal and exit with 0. A process killed by SIGTERM would not
    // count as exited.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace racer
