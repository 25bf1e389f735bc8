#pragma once

#include "app/screen.h"

#include <functional>
#include <string>
#include <vector>

namespace tov {

// What the story's screens share: chains of timed steps (each starting when the one before it
// ends) and the mirrored arrow button at the bottom right.
class Cutscene : public Screen {
  public:
    using Screen::Screen;
    nlohmann::json inspect() const override;

  protected:
    // One step of a chain: does its work, then calls `next` (at once or when it is over).
    using Step = std::function<void(std::function<void()> next)>;
    void runChain(std::vector<Step> steps);
    Step fade(Node* node, double alpha, TimeMs ms, Easing easing = Easing::Linear);
    Step wait(TimeMs ms);
    static Step run(std::function<void()> fn);

    // The arrow button: a group holding the painted arrow (mirrored so it points right) and the
    // tap zone over it. The group starts transparent, and a transparent group takes no taps.
    struct ArrowButton {
        Ref<Group> group;
        Ref<Sprite> arrow;
    };
    ArrowButton makeArrowButton(const Asset& sheet, const std::string& firstSequence,
                                std::function<void()> onTap);

    // The way out of the ending and the credits: the button stays pressed, the music on
    // `channel` fades out over 3000 ms and, 500 ms in, `cover` fades to black over 3000 ms;
    // then on to `nextScene`.
    void leaveThroughBlack(const ArrowButton& button, int channel, Node* cover,
                           const std::string& nextScene);

    // Extra state for the automation's "inspect".
    virtual void describe(nlohmann::json&) const {}
};

// A full-screen picture, transparent when `shown` is false.
Image* fullScreen(Display& display, Group& parent, const Asset& asset, bool shown);
// A full-screen rectangle of one colour, transparent at first.
Rect* fullScreenCover(Display& display, Group& parent, Color colour, const std::string& name);

} // namespace tov
