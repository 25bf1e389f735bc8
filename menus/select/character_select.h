#pragma once

#include "menus/select/paged_select.h"

#include <functional>
#include <string>
#include <vector>

namespace tov {

// What sets one character select apart from another: the single battle's, the story's and
// the online one are the same screen with different pages, music, preparation and way out.
struct CharacterSelectSetup {
    // Page p shows characters[p - 1].
    std::vector<int> characters;
    // Character 5 is refused, and drawn with its locked picture, until the story is won.
    bool lockFinalFoe = true;
    // The music goes on playing into the next screens, kept in `BGM` for the loading screen
    // to release; otherwise the screen releases it itself and stops all sound when discarded.
    bool keepMusicForSetup = false;
    // A scene made ahead of time so that the change to it is quick ("" for none).
    std::string preload;
    // Runs 1000 ms after an accepted confirm, once `playerchoice` is written.
    std::function<void(AppContext&)> leave;
};

class CharacterSelect : public PagedSelect {
  public:
    CharacterSelect(AppContext& app, CharacterSelectSetup setup);

    nlohmann::json inspect() const override;

  protected:
    void build() override;
    void confirm() override;

  private:
    int shownCharacter() const { return setup_.characters[currSelect() - 1]; }
    int drawFirstPage();

    CharacterSelectSetup setup_;
    bool remcustos = false;
    SoundId errorSound_ = 0;
};

} // namespace tov
