#pragma once

#include "engine/display/display.h"
#include "results/tally/number_display.h"

#include <array>
#include <cstdint>
#include <string>

namespace tov::results {

// A number display on the stage: ten digit sprites of one sheet around an anchor, named
// `name` + "#0".."#9" so that tests and scripts can read what it shows.
class NumberSprites {
  public:
    NumberSprites() = default;
    NumberSprites(Display& display, Group& parent, const Asset& digits, DigitSize size, double x,
                  double y, const std::string& name);

    // Shows a whole number of zero or more; touches only this display's sprites.
    void show(std::int64_t value);
    void setVisible(bool visible);

  private:
    DigitSize size_ = DigitSize::Small;
    std::array<Sprite*, kDisplaySprites> sprites_{};
};

} // namespace tov::results
