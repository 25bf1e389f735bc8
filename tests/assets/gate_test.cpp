// The game refuses a file the catalogue does not know, and the test that caused it fails.

#include "app/catalogue/catalogue.h"
#include "tests/support/harness.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace tov::assets {
namespace {

Asset strayPicture() {
    Asset a;
    a.path = "cooked/ui/notinthecatalogue.png";
    a.kind = AssetKind::Image;
    a.width = 32;
    a.height = 32;
    return a;
}

Asset strayPictureSize() {
    Asset a = explosion();
    a.height += 10;
    return a;
}

Asset straySound() {
    Asset a;
    a.path = "ui-notinthecatalogue.wav";
    a.kind = AssetKind::Sound;
    return a;
}

void drawInGame(const Asset& asset) {
    test::TestGame g;
    g.engine().display.newImage(g.engine().display.stage(), asset, 240, 160);
    g.driver().screenshot((g.tempDir() / "shot.png").string());
}

void loadInGame(const Asset& asset) {
    test::TestGame g;
    g.engine().audio.load(asset);
}

TEST(CatalogueGate, FilesOutsideTheCatalogueFailTheTestThatLoadedThem) {
    EXPECT_NONFATAL_FAILURE(drawInGame(strayPicture()), "is not in the catalogue");
    EXPECT_NONFATAL_FAILURE(drawInGame(strayPictureSize()), "geometry the catalogue does not give");
    EXPECT_NONFATAL_FAILURE(loadInGame(straySound()), "is not in the catalogue");
}

// The same loads of catalogue entries pass, so the failures above come from the gate.
TEST(CatalogueGate, CatalogueEntriesLoadCleanly) {
    drawInGame(explosion());
    drawInGame(figure(3));
    loadInGame(sounds::uiOk());
}

} // namespace
} // namespace tov::assets
