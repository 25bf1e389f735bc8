#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tov {

// No configuration file: each setting has a built-in default, a command-line flag and an
// environment variable of the same name (--relay / TOV_RELAY).
struct GameSettings {
    std::string relay = "127.0.0.1:1337"; // one or more HOST:PORT, comma-separated
    std::string dataDir;   // documents directory; default: SDL's per-user preference folder
    std::string tempDir;   // holds the game's private temporary folder; default: the system's
    std::string resources; // the generated pictures and sounds
    std::string fbAppId = "1420339344866437";
    std::string fbApiBase = "https://graph.facebook.com";
    std::string fbDialogBase = "https://www.facebook.com";
    std::string fbAccessToken; // a secret: never logged or shown
    std::string tutorialLink;  // default: the shipped How to play page
    std::string makerPageApp;  // the maker's page in the social network's app
    std::string makerWebsite;  // the maker's page on the web, and the web site of the lobby tip

    // Drawing: the stage's pixels per unit in screenshots and captures (and the headless
    // backend's frames); the window draws at its own size whatever this says.
    int renderScale = 1;
    // The window: its first size (at least 480x320) and whether it starts fullscreen.
    int windowWidth = 960, windowHeight = 640;
    bool fullscreen = false;

    // Automation
    bool headless = false;
    std::string script; // a file, or "-" for standard input
    bool scriptHelp = false;
    std::optional<uint32_t> seed;
    std::string clockStart; // "YYYY-MM-DD HH:MM": local time at clock 0
    bool realtime = false;
    std::string replay; // a replay file to watch, or with --verify to check
    bool verify = false;
    bool help = false;
};

inline constexpr int kLargestRenderScale = 3;

// Reads flags and environment; on a bad value returns false with a message.
bool parseSettings(int argc, char** argv, GameSettings& out, std::string& error);
std::string settingsHelp();
// "YYYY-MM-DD HH:MM" as local time; false when malformed.
bool parseLocalDateTime(const std::string& text, long long& epoch);

} // namespace tov
