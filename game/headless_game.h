#pragma once

#include "app/game.h"
#include "app/settings.h"

#include <cstdint>
#include <memory>

namespace tov {

// A headless game with its own documents folder and seed: what the --script runner and the
// tests both drive.
struct HeadlessOptions {
    GameSettings settings; // resources, data and temp folders, links
    uint32_t seed = 1;
    long long clockStart = 0; // local time at clock 0; 0 means now
    bool realtime = false;
    bool logo = true; // false: no logo and no way on to the title (a replay's game)
};

// The whole game (every scene registered) on the headless software renderer, started.
std::unique_ptr<Game> makeHeadlessGame(const HeadlessOptions& opt);

} // namespace tov
