#pragma once

namespace tov {

// The one source of chance. Every draw in the game is "a whole number from lo to hi",
// so that is the only operation; tests and scripts substitute their own values.
class Random {
  public:
    virtual ~Random() = default;
    // A whole number drawn uniformly from lo..hi, both included (lo <= hi).
    virtual int range(int lo, int hi) = 0;
};

} // namespace tov
