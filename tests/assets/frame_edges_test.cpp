// Effects and banners are drawn over the stage frame by frame: anything that reaches a frame's
// edge is cut there and shows as a hard line or box on screen.

#include "app/catalogue/catalogue.h"
#include "assetgen/generator.h"
#include "duel/rules/roster.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace tov::assets {
namespace {

std::vector<const Asset*> effectAndBannerSheets() {
    std::vector<const Asset*> v{&beginBanner(),  &comboBanner(),  &victoryBanner(),
                                &defeatBanner(), &finalBattle(),  &explosion(),
                                &healEffect(),   &shieldEffect(), &spellPointEffect()};
    for (int c = 1; c <= rules::kCharacterCount; ++c) {
        v.push_back(&spellEffect(c));
        v.push_back(&attackEffect(c));
    }
    return v;
}

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};

// The first pixel of the frame's outermost ring that is not fully transparent, as "x,y alpha".
std::string firstVisibleEdgePixel(cairo_surface_t* s, int left, int top, int w, int h) {
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    auto alpha = [&](int x, int y) {
        uint32_t px;
        std::memcpy(&px, data + y * stride + x * 4, 4);
        return px >> 24;
    };
    for (int y = top; y < top + h; ++y)
        for (int x = left; x < left + w; ++x) {
            const bool ring = y == top || y == top + h - 1 || x == left || x == left + w - 1;
            if (ring && alpha(x, y) != 0)
                return std::to_string(x - left) + "," + std::to_string(y - top) + " alpha " +
                       std::to_string(alpha(x, y));
        }
    return "";
}

TEST(FrameEdges, EveryEffectAndBannerFrameHasATransparentOuterRingAtEveryScale) {
    for (int k : assetgen::pictureScales(all()))
        for (const Asset* a : effectAndBannerSheets()) {
            SCOPED_TRACE(picturePath(*a, k));
            const std::string file = std::string(TOV_RESOURCE_DIR) + "/" + picturePath(*a, k);
            std::unique_ptr<cairo_surface_t, SurfaceDeleter> png(
                cairo_image_surface_create_from_png(file.c_str()));
            ASSERT_EQ(cairo_surface_status(png.get()), CAIRO_STATUS_SUCCESS) << "cannot read";
            cairo_surface_flush(png.get());
            ASSERT_EQ(cairo_image_surface_get_format(png.get()), CAIRO_FORMAT_ARGB32)
                << "an effect needs its alpha channel";
            const bool isSheet = a->kind == AssetKind::Sheet;
            const int fw = (isSheet ? a->frameW : a->width) * k;
            const int fh = (isSheet ? a->frameH : a->height) * k;
            const int frames = isSheet ? a->frameCount : 1, columns = a->width * k / fw;
            for (int f = 0; f < frames; ++f) {
                const std::string hit = firstVisibleEdgePixel(png.get(), (f % columns) * fw,
                                                              (f / columns) * fh, fw, fh);
                EXPECT_EQ(hit, "") << "frame " << f + 1 << " shows a pixel on its edge";
            }
        }
}

} // namespace
} // namespace tov::assets
