/*
 * Creates a fixed row of digit sprites once and afterwards changes only their sequences and
 * visibility, with numberDisplay deciding which sequence each position gets.
 */
#include "results/screens/number_sprites.h"

namespace tov::results {

NumberSprites::NumberSprites(Display& display, Group& parent, const Asset& digits, DigitSize size,
                             double x, double y, const std::string& name)
    : size_(size) {
    const auto layout = numberDisplay(0, size);
    for (int i = 0; i < kDisplaySprites; ++i) {
        Sprite* s = display.newSprite(parent, digits, x + layout[i].offset, y);
        s->name = name + "#" + std::to_string(i);
        sprites_[i] = s;
    }
    show(0);
}

// Uses only the sequences of the new layout; the offsets set in the constructor stay. A
// default-constructed object holds null sprites, so it must be assigned a built one first.
void NumberSprites::show(std::int64_t value) {
    const auto layout = numberDisplay(value, size_);
    for (int i = 0; i < kDisplaySprites; ++i)
        sprites_[i]->setSequence(layout[i].sequence);
}

void NumberSprites::setVisible(bool visible) {
    for (Sprite* s : sprites_)
        s->visible = visible;
}

} // namespace tov::results
