#pragma once

#include "engine/engine.h"

namespace tov {

// Headless drawing: SDL's software renderer into a 480x320 surface (times `scale`), no window,
// no sound card. Captures and screenshots work the same as with a window.
void useHeadlessGraphics(Engine& engine, int scale = 1);

} // namespace tov
