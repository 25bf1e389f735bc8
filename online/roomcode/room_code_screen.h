#pragma once

#include "app/screen.h"

#include <string>
#include <vector>

namespace tov::online {

// `directconnect`: the joining player types the five-letter room code on a keypad of its own.
class RoomCodeScreen : public Screen {
  public:
    using Screen::Screen;
    nlohmann::json inspect() const override;

  protected:
    void build() override;

  private:
    void buildKeys();
    void buildButtons();
    void tapKey(Sprite* key, char letter);
    void addLetter(char letter);
    void tapDelete();
    void tapBack();
    void tapOk();
    void showCode();
    void pressButton(Sprite* button, const char* sequence);
    void leaveTo(const std::string& scene);

    std::string code_;
    SoundId letterSound_ = 0, deleteSound_ = 0, selectSound_ = 0, errorSound_ = 0;
    std::vector<Sprite*> slots_;
    Sprite* backButton_ = nullptr;
    Sprite* deleteButton_ = nullptr;
    Sprite* okButton_ = nullptr;
    Rect* cover_ = nullptr;
};

// `kbol`: the key letters over the keypad's sprites. It takes no taps, so they reach the keys.
class KeypadOverlay : public Screen {
  public:
    explicit KeypadOverlay(AppContext& app);

  protected:
    void build() override;
};

} // namespace tov::online
