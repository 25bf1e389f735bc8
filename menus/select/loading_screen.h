#pragma once

#include "app/screen.h"

namespace tov {

// The way into every single-player duel: the stage's loading picture for 3000 ms while all
// sound fades out, with the duel made ahead of time. Releases the set-up music in `BGM`.
class LoadingScreen : public Screen {
  public:
    using Screen::Screen;

  protected:
    void build() override;
    void tearDown() override;
};

} // namespace tov
