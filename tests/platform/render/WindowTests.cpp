#include "platform/render/Window.h"

#include "GlTestSupport.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace racer {
namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name(name) {
        if (const char* old = std::getenv(name)) previous = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (previous) {
            setenv(name, previous->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

private:
    const char* name;
    std::optional<std::string> previous;
};

TEST(Window, NoVideoDeviceIsOneLogLineSuggestingHeadless) {
    // SDL's dummy driver has a "display" but no GL: as close to a server without a
    // screen as a test can get.
    ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
    Logger log;
    log.SetEchoToStderr(false);
    log.BeginCapture();
    Window window;
    EXPECT_FALSE(window.Open("racer", 320, 240, log));
    EXPECT_FALSE(window.IsOpen());
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("no display: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("--headless"), std::string::npos) << lines[0];
    EXPECT_EQ(window.DrawableSize(), glm::ivec2(0));
    window.SwapBuffers();  // harmless when closed
    SDL_Event event;
    EXPECT_FALSE(window.PollEvent(event));
}

using WindowTest = test::GlTest;

TEST_F(WindowTest, OpensACoreContextOfTheAskedSize) {
    EXPECT_TRUE(window.IsOpen());
    EXPECT_EQ(window.DrawableSize(), glm::ivec2(kWidth, kHeight));
    EXPECT_EQ(window.WindowSize(), glm::ivec2(kWidth, kHeight));
    int profile = 0;
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_EQ(profile, SDL_GL_CONTEXT_PROFILE_CORE);
    EXPECT_GE(epoxy_gl_version(), 33);
    EXPECT_FALSE(window.IsFullscreen());
    // Vsync starts off; some GLX setups cannot change the swap interval at all.
    if (window.SetVsync(false)) {
        EXPECT_EQ(SDL_GL_GetSwapInterval(), 0);
    }

    // Events drain; a pushed quit is handed over and remembered.
    SDL_Event event;
    while (window.PollEvent(event)) {
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    bool sawQuit = false;
    while (window.PollEvent(event)) sawQuit |= event.type == SDL_QUIT;
    EXPECT_TRUE(sawQuit);
    EXPECT_TRUE(window.CloseRequested());
    window.SwapBuffers();
}

TEST_F(WindowTest, ReopensAndClosesTwiceSafely) {
    ASSERT_TRUE(window.Open("again", 200, 100, log));
    EXPECT_EQ(window.DrawableSize(), glm::ivec2(200, 100));
    EXPECT_FALSE(window.CloseRequested());
    window.Close();
    window.Close();
    EXPECT_FALSE(window.IsOpen());
}

}  // namespace
}  // namespace racer
