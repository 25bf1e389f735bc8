#include "engine/backend/headless/headless.h"

#include "engine/backend/sdl/sdl_graphics.h"
#include "engine/core/log.h"

#include <SDL.h>
#include <SDL_image.h>

namespace tov {

void useHeadlessGraphics(Engine& engine, int scale) {
    IMG_Init(IMG_INIT_PNG);
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(kStageW) * scale,
                                                       static_cast<int>(kStageH) * scale, 32,
                                                       SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* r = surf ? SDL_CreateSoftwareRenderer(surf) : nullptr;
    if (!r) {
        log::error("graphics", std::string("cannot make a software renderer: ") + SDL_GetError());
        if (surf)
            SDL_FreeSurface(surf);
        return;
    }
    auto g =
        std::make_unique<SdlGraphics>(r, surf, engine.assets, engine.resourceDir, scale, scale);
    engine.display.setMeasurer(g.get());
    engine.setGraphics(std::move(g));
}

} // namespace tov
