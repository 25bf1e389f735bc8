#include "engine/core/game_random.h"

#include <utility>

namespace tov {

int GameRandom::range(int lo, int hi) {
    const int v = draw(lo, hi);
    if (drawListener_)
        drawListener_(v);
    return v;
}

int GameRandom::draw(int lo, int hi) {
    if (hi < lo)
        std::swap(lo, hi);
    if (!queued_.empty()) {
        int v = queued_.front();
        queued_.pop_front();
        if (v >= lo && v <= hi)
            return v;
        errors_.push_back("queued value " + std::to_string(v) + " does not fit the draw " +
                          std::to_string(lo) + ".." + std::to_string(hi));
    }
    return std::uniform_int_distribution<int>(lo, hi)(gen_);
}

std::vector<std::string> GameRandom::takeErrors() {
    return std::exchange(errors_, {});
}

} // namespace tov
