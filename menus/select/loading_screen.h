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

// Releases the single battle's set-up music kept in `BGM`, when there is one, and clears the
// field so that nothing releases it twice.
void releaseSetupMusic(AppContext& app);

} // namespace tov
