#include "engine/backend/sdl/key_names.h"

namespace tov {

std::string keyName(const SDL_Keysym& key) {
    const SDL_Keycode k = key.sym;
    if (k == SDLK_ESCAPE || key.scancode == SDL_SCANCODE_AC_BACK)
        return "back";
    if (k == SDLK_RETURN || k == SDLK_KP_ENTER)
        return "enter";
    if (k == SDLK_BACKSPACE)
        return "backspace";
    if (k == SDLK_LEFT)
        return "left";
    if (k == SDLK_RIGHT)
        return "right";
    if (k >= SDLK_0 && k <= SDLK_9)
        return std::string(1, static_cast<char>('0' + (k - SDLK_0)));
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9)
        return std::string(1, static_cast<char>('1' + (k - SDLK_KP_1)));
    if (k == SDLK_KP_0)
        return "0";
    if (k >= SDLK_a && k <= SDLK_z)
        return std::string(1, static_cast<char>('a' + (k - SDLK_a)));
    return "";
}

} // namespace tov
