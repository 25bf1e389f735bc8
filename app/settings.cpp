#include "app/settings.h"

#include "online/relaylink/relaylink.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string_view>

namespace tov {

namespace {

struct TextSetting {
    const char* flag;
    const char* env;
    std::string GameSettings::*field;
    const char* help;
    bool folder = false; // a folder given empty would silently become the default
    bool secret = false; // taken out of the environment once read, so no child inherits it
};

const TextSetting kText[] = {
    {"--relay", "TOV_RELAY", &GameSettings::relay,
     "relay servers HOST:PORT[,HOST:PORT...], tried in turn (default 127.0.0.1:1337)"},
    {"--data-dir", "TOV_DATA_DIR", &GameSettings::dataDir, "documents folder holding data.db",
     true},
    {"--temp-dir", "TOV_TEMP_DIR", &GameSettings::tempDir,
     "where the game makes its private temporary folder"},
    {"--resources", "TOV_RESOURCES", &GameSettings::resources,
     "folder of the generated pictures and sounds", true},
    {"--fb-app-id", "TOV_FB_APP_ID", &GameSettings::fbAppId, "the social network's application id"},
    {"--fb-api-base", "TOV_FB_API_BASE", &GameSettings::fbApiBase,
     "the social network's API base address"},
    {"--fb-dialog-base", "TOV_FB_DIALOG_BASE", &GameSettings::fbDialogBase,
     "the social network's dialog base address"},
    {"--fb-access-token", "TOV_FB_ACCESS_TOKEN", &GameSettings::fbAccessToken,
     "access token for posting (secret; prefer the environment variable)", false, true},
    {"--tutorial-link", "TOV_TUTORIAL_LINK", &GameSettings::tutorialLink,
     "How to play link (default: the page shipped with the resources)"},
    {"--maker-page-app", "TOV_MAKER_PAGE_APP", &GameSettings::makerPageApp,
     "the maker's page in the social network's app (default: the about page)"},
    {"--maker-website", "TOV_MAKER_WEBSITE", &GameSettings::makerWebsite,
     "the maker's web site (default: the about page)"},
    {"--clock-start", "TOV_CLOCK_START", &GameSettings::clockStart,
     "headless: local date and time at clock 0, \"YYYY-MM-DD HH:MM\""},
};

// A whole number in [low, high], the whole of `v`.
bool parseWhole(const std::string& v, long low, long high, int& out) {
    char* end = nullptr;
    const long n = std::strtol(v.c_str(), &end, 10);
    if (v.empty() || *end != '\0' || n < low || n > high)
        return false;
    out = static_cast<int>(n);
    return true;
}

// "WIDTHxHEIGHT", each at least the stage's size.
bool parseWindowSize(const std::string& v, GameSettings& out) {
    const auto x = v.find('x');
    int w = 0, h = 0;
    if (x == std::string::npos || !parseWhole(v.substr(0, x), 480, 16384, w) ||
        !parseWhole(v.substr(x + 1), 320, 16384, h))
        return false;
    out.windowWidth = w;
    out.windowHeight = h;
    return true;
}

bool parseSeed(const std::string& v, GameSettings& out) {
    char* end = nullptr;
    unsigned long long n = std::strtoull(v.c_str(), &end, 10);
    if (v.empty() || *end != '\0' || n > 0xffffffffULL)
        return false;
    out.seed = static_cast<uint32_t>(n);
    return true;
}

} // namespace

bool parseLocalDateTime(const std::string& text, long long& epoch) {
    std::tm tm{};
    int y, mo, d, h, mi;
    char tail;
    // The extra %c catches trailing text: "2026-12-23 18:30" converts exactly 5 items, while
    // "2026-12-23 18:30:00" converts 6 and is refused.
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d%c", &y, &mo, &d, &h, &mi, &tail) != 5)
        return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || y < 1970)
        return false;
    // tm counts years from 1900 and months from 0, so 2026-12 is stored as 126 and 11.
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    // A negative value lets mktime work out whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    if (t == -1)
        return false;
    epoch = static_cast<long long>(t);
    return true;
}

bool parseSettings(int argc, char** argv, GameSettings& out, std::string& error) {
    for (const auto& s : kText) {
        const char* v = std::getenv(s.env);
        if (!v)
            continue;
        out.*s.field = v;
        if (s.secret)
            ::unsetenv(s.env);
        if (s.folder && (out.*s.field).empty()) {
            error = std::string(s.env) + " is set but empty: name a folder, or unset it";
            return false;
        }
    }
    if (const char* v = std::getenv("TOV_SEED"); v && !parseSeed(v, out)) {
        error = "TOV_SEED must be a whole number from 0 to 4294967295";
        return false;
    }
    const std::string scaleRange =
        "a whole number from 1 to " + std::to_string(kLargestRenderScale);
    if (const char* v = std::getenv("TOV_RENDER_SCALE");
        v && !parseWhole(v, 1, kLargestRenderScale, out.renderScale)) {
        error = "TOV_RENDER_SCALE must be " + scaleRange;
        return false;
    }
    const std::string windowForm = "WIDTHxHEIGHT, at least 480x320 (e.g. 1920x1080)";
    if (const char* v = std::getenv("TOV_WINDOW"); v && !parseWindowSize(v, out)) {
        error = "TOV_WINDOW must be " + windowForm;
        return false;
    }
    if (const char* v = std::getenv("TOV_FULLSCREEN"))
        out.fullscreen = std::string(v) != "" && std::string(v) != "0";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& dst) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            // "--data-dir --headless" forgot the folder; it does not name one "--headless".
            if (std::string_view(argv[i + 1]).starts_with("--")) {
                error = a + " needs a value, not the option \"" + argv[i + 1] + "\"";
                return false;
            }
            dst = argv[++i];
            return true;
        };
        bool matched = false;
        for (const auto& s : kText)
            if (a == s.flag) {
                if (!value(out.*s.field))
                    return false;
                if (s.folder && (out.*s.field).empty()) {
                    error = a + " needs a folder, not an empty value";
                    return false;
                }
                matched = true;
            }
        if (matched)
            continue;
        if (a == "--headless") {
            out.headless = true;
        } else if (a == "--script") {
            if (!value(out.script))
                return false;
        } else if (a == "--script-help") {
            out.scriptHelp = true;
        } else if (a == "--replay") {
            if (!value(out.replay))
                return false;
        } else if (a == "--verify") {
            out.verify = true;
        } else if (a == "--realtime") {
            out.realtime = true;
        } else if (a == "--seed") {
            std::string v;
            if (!value(v))
                return false;
            if (!parseSeed(v, out)) {
                error = "--seed must be a whole number from 0 to 4294967295, not \"" + v + "\"";
                return false;
            }
        } else if (a == "--render-scale") {
            std::string v;
            if (!value(v))
                return false;
            if (!parseWhole(v, 1, kLargestRenderScale, out.renderScale)) {
                error = "--render-scale must be " + scaleRange + ", not \"" + v + "\"";
                return false;
            }
        } else if (a == "--window") {
            std::string v;
            if (!value(v))
                return false;
            if (!parseWindowSize(v, out)) {
                error = "--window must be " + windowForm + ", not \"" + v + "\"";
                return false;
            }
        } else if (a == "--fullscreen") {
            out.fullscreen = true;
        } else if (a == "--help" || a == "-h") {
            out.help = true;
        } else {
            error = "unknown option \"" + a + "\" (see --help)";
            return false;
        }
    }
    if (!out.clockStart.empty()) {
        long long e;
        if (!parseLocalDateTime(out.clockStart, e)) {
            error =
                "--clock-start must look like \"2026-12-23 18:30\", not \"" + out.clockStart + "\"";
            return false;
        }
    }
    std::string relayError;
    if (!relaylink::parseRelayList(out.relay, relayError)) {
        error = "--relay wants HOST:PORT[,HOST:PORT...]: " + relayError;
        return false;
    }
    if (out.verify && (out.replay.empty() || !out.headless)) {
        error = "--verify needs --headless and --replay FILE";
        return false;
    }
    if (!out.replay.empty() && (!out.script.empty() || (out.headless && !out.verify))) {
        error = "--replay FILE is watched in the window, or checked with --headless --verify";
        return false;
    }
    if (!out.script.empty() && !out.headless) {
        error = "--script needs --headless";
        return false;
    }
    return true;
}

std::string settingsHelp() {
    std::string h = "usage: tides-of-valor [options]\n\n"
                    "Each setting can also come from the environment variable shown.\n\n";
    for (const auto& s : kText) {
        std::string f = std::string("  ") + s.flag + " VALUE";
        f.resize(28, ' ');
        h += f + s.help + "  [" + s.env + "]\n";
    }
    h += "  --headless                no window, no sound card; the clock only moves when told\n"
         "  --script FILE             with --headless: run automation commands from FILE (- for "
         "stdin)\n"
         "  --script-help             list the automation commands and their answers\n"
         "  --seed N                  seed the random generator (default: the clock in seconds)  "
         "[TOV_SEED]\n"
         "  --realtime                with --headless: the clock follows the wall clock\n"
         "  --window WxH              the window's first size, at least 480x320 (default "
         "960x640)  [TOV_WINDOW]\n"
         "  --fullscreen              start fullscreen (F11 or Alt+Enter toggles it)  "
         "[TOV_FULLSCREEN]\n"
         "  --render-scale N          screenshots and captures (and headless frames) at N times\n"
         "                            480x320, 1 to 3 (default 1)  [TOV_RENDER_SCALE]\n"
         "  --replay FILE             watch a replay in the window (Space pauses, Right/Left "
         "change the speed, Escape leaves)\n"
         "  --verify                  with --headless --replay FILE: play it again and compare "
         "(exit 0 identical, 1 differs, 2 no usable replay)\n"
         "  --help                    this text\n";
    return h;
}

} // namespace tov
