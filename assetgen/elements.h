#pragma once

// Each character's element, read from the name of its attack sound ("effect-fire-...").

#include "app/catalogue/catalogue.h"

#include <string>

namespace tov::assetgen {

enum class Element { Water, Nature, Fire, Earth };

inline Element elementOf(int character) {
    const std::string& name = assets::sounds::attackSound(character).path;
    if (name.find("-water-") != std::string::npos)
        return Element::Water;
    if (name.find("-fire-") != std::string::npos)
        return Element::Fire;
    if (name.find("-earth-") != std::string::npos)
        return Element::Earth;
    return Element::Nature;
}

} // namespace tov::assetgen
