#pragma once

#include <SDL.h>

#include <string>

namespace tov {

// The engine's name of a keyboard key (engine/engine.h), or "" for a key the game does not use.
std::string keyName(const SDL_Keysym& key);

} // namespace tov
