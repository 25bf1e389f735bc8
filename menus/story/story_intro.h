#pragma once

#include "app/screen.h"

#include <memory>

namespace tov {

// `stybegin`: three illustrated panels, each passed with the arrow button, then the first stage.
std::unique_ptr<Scene> makeStoryIntro(AppContext& app);

} // namespace tov
