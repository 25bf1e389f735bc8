/*
 * Ties the four story scene names to their factories, so that a change of scene by name, such as
 * to "tovcredits", finds its screen.
 */
#include "menus/story/screens.h"

#include "menus/story/continue_screen.h"
#include "menus/story/credits_screen.h"
#include "menus/story/story_ending.h"
#include "menus/story/story_intro.h"

namespace tov {

void registerStoryScenes(Game& game) {
    game.registerScene("stybegin", makeStoryIntro);
    game.registerScene("contscr", makeContinueScreen);
    game.registerScene("styend", makeStoryEnding);
    game.registerScene("tovcredits", makeCreditsScreen);
}

} // namespace tov
