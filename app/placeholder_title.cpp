/*
 * Registers a "titlescreen" scene that shows one centred line of text, which gives the logo's
 * scene change somewhere to land.
 */
#include "app/placeholder_title.h"

namespace tov {

namespace {
class PlaceholderTitle : public Screen {
  public:
    using Screen::Screen;

  protected:
    void build() override {
        // Drops the other scenes as soon as this one is built.
        discardOthers();
        Text* t = display().newText(root(), "Tides of Valor - title screen (coming soon)",
                                    kStageW / 2, kStageH / 2, 18, true);
        t->name = "placeholder";
    }
};
} // namespace

void registerPlaceholderTitle(Game& game) {
    game.registerScene("titlescreen",
                       [](AppContext& a) { return std::make_unique<PlaceholderTitle>(a); });
}

} // namespace tov
