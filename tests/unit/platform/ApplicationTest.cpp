/*
 * Checks the application's version and identifier, its quit flag, and which addresses it agrees to
 * open. The functions under test are static and share state, so the fixture empties the log before
 * a test and turns headless mode off after it. The address tests judge each call by its return
 * value together with the single log line it leaves.
 */
#include "engine/platform/Application.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

class ApplicationTest : public testing::Test {
protected:
    void SetUp() override { Log::clear(); }
    void TearDown() override { Application::setHeadless(false); }
};

TEST_F(ApplicationTest, VersionIsTheBuildsProjectVersion) {
    EXPECT_EQ(Application::version(), GW_EXPECTED_VERSION);
    EXPECT_EQ(Application::identifier(), "com.vantrelgames.gatewalker");
}

TEST_F(ApplicationTest, QuitRequestLastsUntilReset) {
    // The flag outlives a test, so it is cleared before the first check.
    Application::resetQuit();
    EXPECT_FALSE(Application::quitRequested());
    Application::quit();
    EXPECT_TRUE(Application::quitRequested());
    Application::resetQuit();
    EXPECT_FALSE(Application::quitRequested());
}

TEST_F(ApplicationTest, HeadlessOpenOnlyLogsTheAddress) {
    Application::setHeadless(true);
    for (const char* url :
         {"https://example.com/privacy", "http://example.com", "HTTPS://EXAMPLE.COM/A?b=c#d",
          "https://play.example.com/store/apps/details?id=com.vantrelgames.gatewalker",
          "https://user@example.com:8443/x"}) {
        EXPECT_TRUE(Application::openURL(url)) << url;
        // Draining also empties the log, so the next address is again expected to leave exactly
        // one line.
        const auto lines = Log::drain();
        ASSERT_EQ(lines.size(), 1u) << url;
        EXPECT_EQ(lines[0].level, LogLevel::Info);
        EXPECT_EQ(lines[0].text, std::string("Opening URL: ") + url);
    }
}

TEST_F(ApplicationTest, OnlyWellFormedWebAddressesReachThePlatform) {
    // Accepted addresses need http or https in either case, two slashes and a host; spaces,
    // control characters and raw non-ASCII bytes are refused.
    const char* refused[] = {
        "file:///etc/passwd",
        "javascript:alert(1)",
        "intent://scan/#Intent;scheme=zxing;end",
        "mailto:a@b.c",
        "ftp://example.com",
        "market://details?id=x",
        "example.com",
        "",
        "http:/example.com",
        "https://",
        "https:///path",
        "https://user@/x",
        " https://example.com",
        "https://exa mple.com",
        "https://example.com/\nsecond line",
        "https://b\xC3\xBC"
        "cher.example",
        "httpx://example.com",
    };
    // Headless or not, a refused address is stopped before the platform sees it.
    for (bool headless : {true, false}) {
        Application::setHeadless(headless);
        for (const char* url : refused) {
            EXPECT_FALSE(Application::openURL(url)) << url;
            const auto lines = Log::drain();
            ASSERT_EQ(lines.size(), 1u) << url;
            EXPECT_EQ(lines[0].level, LogLevel::Warning);
            // One refused address contains a line break, which must not split the log entry in
            // two.
            EXPECT_EQ(lines[0].text.find('\n'), std::string::npos) << "one line: " << lines[0].text;
            EXPECT_EQ(lines[0].text.rfind("Not opening URL ", 0), 0u) << lines[0].text;
        }
    }
}

} // namespace
