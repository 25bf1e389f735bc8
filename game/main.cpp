#include "app/catalogue/catalogue.h"
#include "app/game.h"
#include "app/scene_names.h"
#include "app/settings.h"
#include "automation/driver.h"
#include "engine/backend/sdl/window.h"
#include "engine/core/log.h"
#include "game/headless_game.h"
#include "game/replay_player.h"
#include "game/scene_table.h"

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#endif

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

using namespace tov;

namespace {

// An installed game finds its resources beside its own folder (../share/tides-of-valor); one run
// from the build tree uses the build's.
std::string defaultResources() {
    if (char* base = SDL_GetBasePath()) {
        const auto installed =
            (std::filesystem::path(base) / TOV_INSTALLED_RESOURCES).lexically_normal();
        SDL_free(base);
        if (std::filesystem::is_directory(installed))
            return installed.string();
    }
    return TOV_RESOURCE_DIR;
}

void fillDefaults(GameSettings& s) {
    if (s.resources.empty())
        s.resources = defaultResources();
    if (s.dataDir.empty()) {
        if (char* p = SDL_GetPrefPath("TidesOfValor", "TidesOfValor")) {
            s.dataDir = p;
            SDL_free(p);
        } else {
            s.dataDir = ".";
        }
    }
#ifdef __EMSCRIPTEN__
    // The site serves the help pages beside the page itself (web/build-site.sh), not in its data.
    const std::string pages =
        emscripten_run_script_string("new URL('.', location.href).href.slice(0, -1)");
#else
    const std::string pages = "file://" + std::filesystem::absolute(s.resources).string();
#endif
    if (s.tutorialLink.empty())
        s.tutorialLink = pages + "/howto/index.html";
    if (s.makerWebsite.empty())
        s.makerWebsite = pages + "/about/index.html";
    if (s.makerPageApp.empty())
        s.makerPageApp = s.makerWebsite;
}

// --replay FILE: the duel again in the window, in a data folder of its own that is thrown away,
// so the record store is never written.
int watchReplay(GameSettings settings, uint32_t seed, long long clockStart) {
    std::string error;
    std::optional<replay::Replay> recorded = readReplayFile(settings.replay, error);
    if (!recorded) {
        std::cerr << "tides-of-valor: " << settings.replay << ": " << error << "\n";
        return 2;
    }
    std::error_code ec;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tov-watch-" + std::to_string(seed));
    std::filesystem::create_directories(folder, ec);
    settings.dataDir = folder.string();
    int status = 0;
    {
        Game game(settings, Game::Options{seed, clockStart});
        Engine& e = game.engine();
        auto window =
            SdlWindow::open(e, WindowOptions{.captureScale = settings.renderScale}, error);
        if (!window) {
            std::cerr << "tides-of-valor: " << error << "\n";
            status = 1;
        } else {
            useSoundDevice(e);
            registerGameScenes(game);
            game.startWithoutLogo();
            auto player = ReplayPlayer::start(game, std::move(*recorded), error);
            if (!player) {
                std::cerr << "tides-of-valor: " << settings.replay << ": " << error << "\n";
                status = 2;
            } else {
                ReplayWatch watch(*player, e);
                window->takeOver({[&](TimeMs dt) { watch.frame(dt); },
                                  [&](const KeyEvent& k) { watch.key(k); }});
                window->run();
            }
        }
    }
    std::filesystem::remove_all(folder, ec);
    return status;
}

// One line: how many files are missing, the first few, and how to make them.
std::string resourcesMissing(const std::string& folder, const std::vector<std::string>& missing,
                             size_t checked) {
    constexpr size_t kNamed = 3;
    std::string named;
    for (size_t i = 0; i < missing.size() && i < kNamed; ++i)
        named += (i ? ", " : "") + missing[i];
    if (missing.size() > kNamed)
        named += ", ...";
    return std::to_string(missing.size()) + " of " + std::to_string(checked) +
           " resource files are missing from " + folder + " (" + named +
           "); generate them with ./tov build, or tov-assetgen " + folder;
}

#ifdef __EMSCRIPTEN__
// The page's one game, for the browser tests, which read it through the automation's commands.
Game* pageGame = nullptr;
// The page starts with what the logo loads; the title's files, then the rest, come while the
// first screens show (web/resource_packages.js). The title waits for its own, every other scene
// for the rest.
int resourcePackagesArrived = 0;
#endif

} // namespace

#ifdef __EMSCRIPTEN__
extern "C" EMSCRIPTEN_KEEPALIVE void tovResourcePackagesArrived(int packages) {
    resourcePackagesArrived = packages;
}

// One automation command on the page's game, answered as JSON: what is shown, the shared
// cache, the records. The browser's frames move the clock, so commands that would are refused.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tovCommand(const char* line) {
    static std::string answer;
    static std::optional<Driver> driver;
    std::string verb;
    std::istringstream(line) >> verb;
    nlohmann::json out;
    if (!pageGame) {
        out = {{"error", "the game has not started"}};
    } else if (verb == "advance" || verb == "wait-scene" || verb == "replay") {
        out = {{"error", verb + " moves the clock, which the browser's frames do here"}};
    } else {
        if (!driver)
            driver.emplace(*pageGame);
        out = driver->execute(line);
    }
    answer = out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return answer.c_str();
}
#endif

int main(int argc, char** argv) {
    GameSettings settings;
    std::string error;
    if (!parseSettings(argc, argv, settings, error)) {
        std::cerr << "tides-of-valor: " << error << "\n";
        return 2;
    }
    if (settings.help) {
        std::cout << settingsHelp();
        return 0;
    }
    if (settings.scriptHelp) {
        std::cout << Driver::help();
        return 0;
    }
    fillDefaults(settings);
#ifdef __EMSCRIPTEN__
    const std::vector<const Asset*>& startsWith = assets::logoScreen();
#else
    std::vector<const Asset*> startsWith;
    for (const Asset& a : assets::all())
        startsWith.push_back(&a);
#endif
    if (const auto missing = assets::missingFrom(settings.resources, startsWith);
        !missing.empty()) {
        std::cerr << "tides-of-valor: "
                  << resourcesMissing(settings.resources, missing, startsWith.size()) << "\n";
        return 1;
    }
    log::info("game", "resources from " + settings.resources);
    std::error_code ec;
    std::filesystem::create_directories(settings.dataDir, ec);
    uint32_t seed = settings.seed ? *settings.seed : static_cast<uint32_t>(std::time(nullptr));
    long long clockStart = static_cast<long long>(std::time(nullptr));
    if (!settings.clockStart.empty())
        parseLocalDateTime(settings.clockStart, clockStart);

    if (!settings.replay.empty()) {
        if (settings.verify)
            return verifyReplay(settings, std::cout, std::cerr);
        return watchReplay(settings, seed, clockStart);
    }

    if (settings.headless) {
        HeadlessOptions opt{settings, seed, clockStart, settings.realtime};
        auto game = makeHeadlessGame(opt);
        Driver driver(*game, settings.realtime || settings.script.empty());
        if (settings.script.empty()) {
            // No script: a game without a window that runs on the wall clock until it exits.
            while (!game->engine().device.exitRequested())
                driver.advance(1000);
            return 0;
        }
        if (settings.script == "-")
            return runScript(driver, std::cin, std::cout);
        if (std::filesystem::is_directory(settings.script)) {
            std::cerr << "tides-of-valor: the script " << settings.script
                      << " is a folder; --script takes a file, or - for standard input\n";
            return 2;
        }
        std::ifstream in(settings.script);
        if (!in) {
            std::cerr << "tides-of-valor: cannot read the script " << settings.script << "\n";
            return 2;
        }
        return runScript(driver, in, std::cout);
    }

    Game game(settings, Game::Options{seed, clockStart});
    Engine& e = game.engine();
    const WindowOptions look{.width = settings.windowWidth,
                             .height = settings.windowHeight,
                             .fullscreen = settings.fullscreen,
                             .icon = settings.resources + "/" + assets::windowIcon().path,
                             .captureScale = settings.renderScale};
    auto window = SdlWindow::open(e, look, error);
    if (!window) {
        std::cerr << "tides-of-valor: " << error << "\n";
        return 1;
    }
    useSoundDevice(e);
    registerGameScenes(game);
#ifdef __EMSCRIPTEN__
    pageGame = &game;
    e.scenes.setHold([](const std::string& scene) {
        return resourcePackagesArrived < (scene == scenes::kTitle ? 1 : 2);
    });
#endif
    game.start();
    window->run();
    return 0;
}
