#include "engine/backend/sdl/key_names.h"
#include "engine/engine.h"

#include <gtest/gtest.h>

namespace tov {
namespace {

SDL_Keysym pressed(SDL_Keycode sym, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN) {
    SDL_Keysym k{};
    k.sym = sym;
    k.scancode = scancode;
    return k;
}

TEST(SdlKeyNames, EachKeyTheGameUsesHasItsEngineName) {
    struct Case {
        SDL_Keysym key;
        const char* name;
    };
    for (const Case& c : {
             Case{pressed(SDLK_ESCAPE), "back"},
             Case{pressed(SDLK_AC_BACK, SDL_SCANCODE_AC_BACK), "back"},
             Case{pressed(SDLK_RETURN), "enter"},
             Case{pressed(SDLK_KP_ENTER), "enter"},
             Case{pressed(SDLK_BACKSPACE), "backspace"},
             Case{pressed(SDLK_LEFT), "left"},
             Case{pressed(SDLK_RIGHT), "right"},
             Case{pressed(SDLK_0), "0"},
             Case{pressed(SDLK_5), "5"},
             Case{pressed(SDLK_9), "9"},
             Case{pressed(SDLK_KP_1), "1"},
             Case{pressed(SDLK_KP_9), "9"},
             Case{pressed(SDLK_KP_0), "0"},
             Case{pressed(SDLK_a), "a"},
             Case{pressed(SDLK_s), "s"},
             Case{pressed(SDLK_z), "z"},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keyName(c.key), c.name);
        EXPECT_TRUE(isKeyName(keyName(c.key)));
    }
}

TEST(SdlKeyNames, KeysTheGameDoesNotUseHaveNone) {
    for (SDL_Keycode sym : {SDLK_SPACE, SDLK_UP, SDLK_DOWN, SDLK_TAB, SDLK_F11, SDLK_LSHIFT}) {
        SCOPED_TRACE(sym);
        EXPECT_EQ(keyName(pressed(sym)), "");
    }
}

} // namespace
} // namespace tov
