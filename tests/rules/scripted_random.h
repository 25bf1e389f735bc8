#pragma once

#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <utility>
#include <vector>

namespace tov::test {

// Hands out queued values in order; a value outside the asked range, a draw with nothing left,
// or a value left undrawn at the end fails the test. Remembers every range asked for.
class ScriptedRandom final : public Random {
  public:
    ScriptedRandom(std::initializer_list<int> values) : values_(values) {}
    ~ScriptedRandom() override {
        EXPECT_TRUE(values_.empty()) << values_.size() << " scripted values were never drawn";
    }

    void push(std::initializer_list<int> values) { values_.insert(values_.end(), values); }

    int range(int lo, int hi) override {
        asked.emplace_back(lo, hi);
        if (values_.empty()) {
            ADD_FAILURE() << "no scripted value left for range(" << lo << ", " << hi << ")";
            return lo;
        }
        const int value = values_.front();
        values_.pop_front();
        EXPECT_TRUE(value >= lo && value <= hi)
            << "scripted " << value << " is outside range(" << lo << ", " << hi << ")";
        return value;
    }

    std::vector<std::pair<int, int>> asked;

  private:
    std::deque<int> values_;
};

} // namespace tov::test
