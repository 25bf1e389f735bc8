#include "menus/story/screens.h"

#include "app/scene_names.h"
#include "menus/story/continue_screen.h"
#include "menus/story/credits_screen.h"
#include "menus/story/story_ending.h"
#include "menus/story/story_intro.h"

namespace tov {

void registerStoryScenes(Game& game) {
    game.registerScene(scenes::kStoryIntro, makeStoryIntro);
    game.registerScene(scenes::kContinue, makeContinueScreen);
    game.registerScene(scenes::kStoryEnding, makeStoryEnding);
    game.registerScene(scenes::kCredits, makeCreditsScreen);
}

} // namespace tov
