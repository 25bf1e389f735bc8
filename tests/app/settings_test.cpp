#include "app/settings.h"
#include "app/tovcache.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace tov {
namespace {

bool parse(std::vector<std::string> args, GameSettings& out, std::string& error) {
    args.insert(args.begin(), "tides-of-valor");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    return parseSettings(static_cast<int>(argv.size()), argv.data(), out, error);
}

TEST(GameSettings, FlagsSetTheirFields) {
    GameSettings s;
    std::string error;
    ASSERT_TRUE(parse({"--relay", "relay.example:4000", "--data-dir", "/tmp/d", "--seed", "42",
                       "--headless", "--script", "-", "--clock-start", "2026-06-15 12:00"},
                      s, error))
        << error;
    EXPECT_EQ(s.relay, "relay.example:4000");
    EXPECT_EQ(s.dataDir, "/tmp/d");
    EXPECT_EQ(s.seed, 42u);
    EXPECT_TRUE(s.headless);
    EXPECT_EQ(s.script, "-");
}

TEST(GameSettings, EnvironmentGivesDefaultsThatFlagsOverride) {
    ::setenv("TOV_RELAY", "10.0.0.2:1400", 1);
    ::setenv("TOV_TUTORIAL_LINK", "https://howto.example/", 1);
    GameSettings s;
    std::string error;
    EXPECT_TRUE(parse({"--relay", "127.0.0.1:9"}, s, error)) << error;
    ::unsetenv("TOV_RELAY");
    ::unsetenv("TOV_TUTORIAL_LINK");
    EXPECT_EQ(s.relay, "127.0.0.1:9");
    EXPECT_EQ(s.tutorialLink, "https://howto.example/");
}

TEST(GameSettings, TheWindowsSizeFullscreenAndRenderScale) {
    GameSettings s;
    std::string error;
    ASSERT_TRUE(parse({}, s, error)) << error;
    EXPECT_EQ(std::make_pair(s.windowWidth, s.windowHeight), std::make_pair(960, 640));
    EXPECT_FALSE(s.fullscreen);
    EXPECT_EQ(s.renderScale, 1);
    ASSERT_TRUE(parse({"--window", "1920x1080", "--fullscreen", "--render-scale", "2"}, s, error))
        << error;
    EXPECT_EQ(std::make_pair(s.windowWidth, s.windowHeight), std::make_pair(1920, 1080));
    EXPECT_TRUE(s.fullscreen);
    EXPECT_EQ(s.renderScale, 2);
}

TEST(GameSettings, BadValuesAreRefusedWithAMessageNamingTheSetting) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    const Case cases[] = {
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "12x"}, "--seed"},
        {{"--seed", "99999999999"}, "--seed"},
        {{"--relay", "nohost"}, "--relay"},
        {{"--relay", ":1337"}, "--relay"},
        {{"--relay", "host:0"}, "--relay"},
        {{"--relay", "host:70000"}, "--relay"},
        {{"--relay", "host:13x7"}, "--relay"},
        {{"--relay", "::1:1337"}, "brackets"},
        {{"--relay", "a.example:1337,"}, "--relay"},
        {{"--clock-start", "2026-13-01 10:00"}, "--clock-start"},
        {{"--clock-start", "yesterday"}, "--clock-start"},
        {{"--data-dir"}, "--data-dir"},
        {{"--script", "play.txt"}, "--headless"},
        {{"--full-screen"}, "--full-screen"},
        {{"--window", "479x320"}, "--window"},
        {{"--window", "1920x300"}, "--window"},
        {{"--window", "1920"}, "--window"},
        {{"--window", "widex320"}, "--window"},
        {{"--window"}, "--window"},
        {{"--render-scale", "0"}, "--render-scale"},
        {{"--render-scale", "4"}, "--render-scale"},
        {{"--render-scale", "2x"}, "--render-scale"},
        // A flag is never taken as the value of the one before it.
        {{"--data-dir", "--headless"}, "--data-dir"},
        {{"--resources", "--data-dir", "/tmp/d"}, "--resources"},
        {{"--headless", "--script", "--seed", "4"}, "--script"},
        // An empty folder is no folder, not a wish for the default.
        {{"--data-dir", ""}, "--data-dir"},
        {{"--resources", ""}, "--resources"},
    };
    for (const auto& c : cases) {
        GameSettings s;
        std::string error;
        EXPECT_FALSE(parse(c.args, s, error)) << c.args[0];
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
}

TEST(GameSettings, EmptyFoldersFromTheEnvironmentAreRefusedToo) {
    for (const char* variable : {"TOV_DATA_DIR", "TOV_RESOURCES"}) {
        ::setenv(variable, "", 1);
        GameSettings s;
        std::string error;
        EXPECT_FALSE(parse({}, s, error)) << variable;
        ::unsetenv(variable);
        EXPECT_NE(error.find(variable), std::string::npos) << error;
    }
}

// The URL opener and any other child the game starts inherit its environment: the token is
// taken out of it as it is read.
TEST(GameSettings, TheAccessTokenIsTakenOutOfTheEnvironment) {
    ::setenv("TOV_FB_ACCESS_TOKEN", "very-secret-token", 1);
    GameSettings s;
    std::string error;
    ASSERT_TRUE(parse({}, s, error)) << error;
    EXPECT_EQ(s.fbAccessToken, "very-secret-token");
    EXPECT_EQ(std::getenv("TOV_FB_ACCESS_TOKEN"), nullptr);
    ::unsetenv("TOV_FB_ACCESS_TOKEN");
}

TEST(GameSettings, HelpListsEverySettingWithItsVariableAndNoSecretValue) {
    GameSettings s;
    std::string error;
    ::setenv("TOV_FB_ACCESS_TOKEN", "very-secret-token", 1);
    ASSERT_TRUE(parse({"--help"}, s, error));
    ::unsetenv("TOV_FB_ACCESS_TOKEN");
    EXPECT_TRUE(s.help);
    const std::string help = settingsHelp();
    for (const char* needle :
         {"--relay", "TOV_RELAY", "--data-dir", "--temp-dir", "--resources", "--fb-app-id",
          "--fb-access-token", "--tutorial-link", "--maker-page-app", "--maker-website", "--seed",
          "--script", "--clock-start", "--realtime", "--window", "TOV_WINDOW", "--fullscreen",
          "--render-scale", "TOV_RENDER_SCALE"})
        EXPECT_NE(help.find(needle), std::string::npos) << needle;
    EXPECT_EQ(help.find("very-secret-token"), std::string::npos);
}

TEST(TovCache, FieldsExistFromTheirFirstWriteAndKeepTheirKind) {
    TovCache cache;
    EXPECT_FALSE(cache.has("stage"));
    // A field never written reads as null, not as a zero or an empty text.
    EXPECT_EQ(cache.get("stage"), nullptr);
    cache.set("stage", 3);
    cache.set("gamemode", "Story");
    cache.set("wonthegame", false);
    EXPECT_EQ(cache.getInt("stage"), 3);
    EXPECT_EQ(cache.getText("gamemode"), "Story");
    EXPECT_TRUE(cache.has("wonthegame"));
    // The fallback is the opposite of the stored value, so only a real read of the field gives
    // false.
    EXPECT_FALSE(cache.getBool("wonthegame", true));
    // A field read as another kind gives the fallback rather than a wrong value.
    EXPECT_EQ(cache.getInt("gamemode", -1), -1);
    cache.set("stage", 4);
    EXPECT_EQ(cache.getInt("stage"), 4);
    // Numbers that do not fit read as the nearest whole number that does.
    cache.set("ecombatScore", 1e300);
    EXPECT_EQ(cache.getInt("ecombatScore"), INT_MAX);
    cache.set("ecombatScore", -99999999999LL);
    EXPECT_EQ(cache.getInt("ecombatScore"), INT_MIN);
    cache.set("ecombatScore", 12.7);
    // The fraction is dropped, not rounded, which would give 13.
    EXPECT_EQ(cache.getInt("ecombatScore"), 12);
}

} // namespace
} // namespace tov
