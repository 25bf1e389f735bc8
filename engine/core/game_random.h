#pragma once

#include "engine/core/random.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace tov {

// The process's one generator. Scripts and tests can queue the next draws; a queued value
// that does not fit the draw's range is refused (recorded as an error) and a fresh draw is used.
class GameRandom : public Random {
  public:
    explicit GameRandom(uint32_t seed) : gen_(seed) {}
    int range(int lo, int hi) override;

    void seed(uint32_t s) {
        gen_.seed(s);
        queued_.clear();
    }
    void push(int value) { queued_.push_back(value); }
    size_t queued() const { return queued_.size(); }
    // Told every value drawn, in order (a recording of the draws); empty stops it.
    void setDrawListener(std::function<void(int)> l) { drawListener_ = std::move(l); }
    // Errors since the last call.
    std::vector<std::string> takeErrors();

  private:
    int draw(int lo, int hi);

    std::mt19937 gen_;
    std::deque<int> queued_;
    std::vector<std::string> errors_;
    std::function<void(int)> drawListener_;
};

} // namespace tov
