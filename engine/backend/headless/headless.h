#pragma once

#include "engine/engine.h"

namespace tov {

// Headless drawing into a 480x320 surface (times `scale`), composed in software to the pixels
// SDL's software renderer draws (which draws the captures); no window, no sound card. Captures
// and screenshots work the same as with a window.
void useHeadlessGraphics(Engine& engine, int scale = 1);

} // namespace tov
