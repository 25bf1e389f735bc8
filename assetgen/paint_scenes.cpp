// Full-screen pictures: the title's tavern, the select pages, loading screens, the story, the
// ending, the credits and the online rooms. Painted controls lie over the screens' tap zones.

#include "app/catalogue/catalogue.h"
#include "assetgen/figures.h"
#include "assetgen/painters.h"
#include "assetgen/places.h"
#include "duel/rules/roster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace tov::assetgen {

namespace {

using namespace palette;

// Tap zones of the select pages: previous, next and confirm (centre and size).
constexpr double kPrevX = 130, kNextX = 350, kPageArrowY = 265, kArrowW = 190, kArrowH = 45;
// The confirm zone covers x 305 to 385 and y 0 to 60. selectControls paints its button from these
// values, so a zone moved here moves the paint with it.
constexpr double kConfirmX = 345, kConfirmY = 30, kConfirmW = 80, kConfirmH = 60;

// Text above size 14 gets the heavier outline; exactly 14 still gets 3. A caller that needs a
// width limit has to spell out the fill and font before it.
TextStyle style(double size, Rgb fill = paper, Font font = Font::Sans, double maxWidth = 0) {
    TextStyle st;
    st.size = size;
    st.fill = fill;
    st.font = font;
    st.maxWidth = maxWidth;
    st.outline = size > 14 ? 4 : 3;
    return st;
}

// Both page painters call this last, so the controls lie on top of the panels and figures.
void selectControls(cairo_t* cr, const char* confirm) {
    zoneButton(cr, kPrevX, kPageArrowY, kArrowW, kArrowH, "Prev", -1);
    zoneButton(cr, kNextX, kPageArrowY, kArrowW, kArrowH, "Next", 1);
    cairo_save(cr);
    // The origin moves to the button's top left corner, here (305, 6). At 48 high the button ends
    // at y 54, which leaves 6 of the zone free above and below. The save and restore keep this
    // shift from reaching later drawing.
    cairo_translate(cr, kConfirmX - kConfirmW / 2, kConfirmY - kConfirmH / 2 + 6);
    roundedRect(cr, 0, 0, kConfirmW, kConfirmH - 12, 10);
    fillOutlined(cr, hex(0x2a7a3a), 3);
    roundedRect(cr, 5, 4, kConfirmW - 10, kConfirmH - 20, 7);
    fillOutlined(cr, hex(0x4aa04a), 1.5);
    // The limit of 66 keeps the word inside the inner face, which is 70 wide.
    text(cr, confirm, kConfirmW / 2, (kConfirmH - 12) / 2, style(17, white, Font::Sans, 66));
    cairo_restore(cr);
}

// --- title ---

void paintTitleBackground(cairo_t* cr, const Asset& s) {
    forEachFrame(cr, s, [&](int f, double, double) {
        // Frames 1 and 2 both ask for tavern 0, and frame 3 asks for 1. Frame 1 is a separate case
        // because f - 2 would give -1; the veil is what sets it apart from frame 2.
        paintTavern(cr, f == 1 ? 0 : f - 2);
        if (f == 1)
            veil(cr, 0.12); // the room before the fire catches
    });
}

// --- character select ---

const char* spellWord(rules::SpellType t) {
    // A spell type that is neither Heal nor Shield reads as "Damage", so a new type needs its own
    // branch here.
    return t == rules::SpellType::Heal     ? "Heal"
           : t == rules::SpellType::Shield ? "Shield"
                                           : "Damage";
}

// Earth leaves the switch and shares the final return, which gives the function a result on every
// path. With no default label, a compiler can still warn about an element that has no case.
const char* elementWord(Element e) {
    switch (e) {
    case Element::Water:
        return "Water";
    case Element::Nature:
        return "Nature";
    case Element::Fire:
        return "Fire";
    case Element::Earth:
        break;
    }
    return "Earth";
}

// Labels start at x 250 and values at x 340 on the same y, so rows line up as two columns whatever
// the length of the value.
void statRow(cairo_t* cr, double y, const std::string& label, const std::string& value,
             Rgb valueColour) {
    TextStyle l = style(13, parchment);
    l.outline = 3;
    textLeft(cr, label, 250, y, l);
    TextStyle v = style(16, valueColour);
    textLeft(cr, value, 340, y, v);
}

// Pages 1 to 9 show the character of the same number. Page 10 is character 5 again in its locked
// form, so page 5 and page 10 share a figure but not their details.
void characterPage(cairo_t* cr, int page) {
    const bool locked = page == 10;
    const int character = locked ? 5 : page;
    const auto& c = rules::character(character);
    const Look& look = lookOf(character);
    const Element e = elementOf(character);
    paintTavern(cr, 1);
    veil(cr, 0.45);
    heading(cr, "Choose your Mystic");
    // A spotlight and the figure, large, on the left.
    ellipse(cr, 120, 226, 78, 14);
    // The pool of light takes the element's colour, and is dimmer for the locked page. It is
    // filled before the figure so that the figure stands on it.
    setColour(cr, elementColour(e), locked ? 0.2 : 0.5);
    cairo_fill(cr);
    Pose pose = figurePose(character, 1);
    pose.glow = 0.6;
    if (locked) {
        pose.tint = hex(0x0a0a10);
        pose.tintAmount = 0.92;
        pose.glow = 0;
    }
    // The figure goes down before the details panel, so anything that reaches past x 236 is
    // covered by the panel and not the other way round.
    drawFigure(cr, character, pose, 122, 230, 1.4);
    // The details on the right.
    panel(cr, 236, 66, 234, 166, hex(0x3a2418));
    if (locked) {
        text(cr, "? ? ?", 353, 100, style(30, gold, Font::Serif));
        text(cr, "LOCKED", 353, 140, style(22, red));
        TextStyle hint = style(12, parchment);
        paragraph(cr, "Win the story on Guardian to face the Keeper in any duel.", 250, 166, 206,
                  hint);
        // This mark lies over the darkened figure on the left, so it has to come after drawFigure.
        text(cr, "?", 120, 150, style(60, gold, Font::Serif));
    } else {
        text(cr, look.name, 353, 88, style(20, gold, Font::Serif, 210));
        text(cr, look.title, 353, 110, style(11, parchment, Font::Sans, 210));
        statRow(cr, 138, "Health", std::to_string(c.hp), hex(0xff7a6a));
        statRow(cr, 160, "Spell", spellWord(c.t), hex(0x9ad0ff));
        statRow(cr, 182, "Element", elementWord(e), lighter(elementColour(e), 0.3));
        // The spell's three strengths as bars.
        const std::array<int, 3> lv{c.lv1, c.lv2, c.lv3};
        // The plates start at x 278, 350 and 422 and are equally wide; the number carries the
        // strength. Dividing by 2.0 gives mixing factors 0, 0.5 and 1, where integer division
        // would give 0, 0 and 1.
        for (int i = 0; i < 3; ++i) {
            const double x = 252 + i * 72;
            textLeft(cr, "Lv" + std::to_string(i + 1), x, 210, style(11, parchment));
            roundedRect(cr, x + 26, 201, 36, 18, 4);
            fillOutlined(cr, mix(yellow, red, i / 2.0), 1.5);
            text(cr, std::to_string(lv[static_cast<size_t>(i)]), x + 44, 210, style(13, white));
        }
    }
    selectControls(cr, "SELECT");
}

// --- stage select and loading ---

void stagePreview(cairo_t* cr, int stage, double x, double y, double scale) {
    // Translating before scaling keeps x and y in page units. The clip is set in the scaled space,
    // so it fits the full stage picture and stops paint from spilling over the page.
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, scale, scale);
    cairo_rectangle(cr, 0, 0, kStageW, kStageH);
    cairo_clip(cr);
    paintStage(cr, stage);
    cairo_restore(cr);
    // The frame is drawn after the restore. Inside it, the line of 3 would shrink with the scale,
    // to about 1.6 at 0.52, and the clip would cut off its outer half.
    cairo_rectangle(cr, x, y, kStageW * scale, kStageH * scale);
    setColour(cr, ink);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
}

void stageSelectPage(cairo_t* cr, int stage) {
    paintTavern(cr, 1);
    veil(cr, 0.45);
    heading(cr, "Choose the Stage");
    // The preview sits inside the frame's inner face with a margin all round, so its wooden
    // border shows on every side.
    constexpr double kFrameX = 12, kFrameY = 64, kFrameW = 270, kFrameH = 176, kInset = 10;
    panel(cr, kFrameX, kFrameY, kFrameW, kFrameH, darkWood);
    const double scale =
        std::min((kFrameW - 2 * kInset) / kStageW, (kFrameH - 2 * kInset) / kStageH);
    stagePreview(cr, stage, kFrameX + (kFrameW - kStageW * scale) / 2,
                 kFrameY + (kFrameH - kStageH * scale) / 2, scale);
    panel(cr, 292, 64, 178, 176, hex(0x3a2418));
    text(cr, "Stage " + std::to_string(stage), 381, 90, style(16, parchment));
    text(cr, stageInfo(stage).name, 381, 118, style(17, gold, Font::Serif, 158));
    paragraph(cr, stageInfo(stage).blurb, 304, 140, 154, style(12, parchment));
    selectControls(cr, "FIGHT");
}

// The stage comes from the same paintStage call as the preview and the playing picture, so a
// change to a stage shows in all three.
void loadingPicture(cairo_t* cr, int stage) {
    paintStage(cr, stage);
    veil(cr, 0.35);
    panel(cr, 90, 112, 300, 96, hex(0x3a2418));
    text(cr, stageInfo(stage).name, 240, 142, style(24, gold, Font::Serif, 270));
    text(cr, "Loading...", 240, 180, style(16, parchment));
}

// --- story ---

void paintIntroTavern(cairo_t* cr, const Asset&) {
    paintTavern(cr, 2);
}

// Stage 6 also lies behind the continue picture and the ending's front, with veils of 0.55 and
// 0.2; changing that stage alters those too.
void paintIntroVoid(cairo_t* cr, const Asset&) {
    paintStage(cr, 6);
    veil(cr, 0.3);
}

void paintIntroSpirit(cairo_t* cr, const Asset&) {
    paintStage(cr, 5);
    // The tide spirit rising from a pool of light.
    light(cr, 150, 130, 10, 140, hex(0xccffff), 0.9, hex(0x4c99ff));
    // The body is symmetrical about x 150: the right curve mirrors the left one's points, such as
    // 110 to 190 and 120 to 180. Closing the path gives it a flat base at y 200. Move both halves
    // together.
    cairo_move_to(cr, 110, 200);
    cairo_curve_to(cr, 100, 150, 120, 90, 150, 70);
    cairo_curve_to(cr, 180, 90, 200, 150, 190, 200);
    cairo_close_path(cr);
    setColour(cr, hex(0xbff0ff), 0.8);
    cairo_fill(cr);
    circle(cr, 150, 70, 18);
    setColour(cr, hex(0xe8ffff), 0.9);
    cairo_fill(cr);
}

// The Keeper, large, on the right; the rest is clear so the background shows.
void paintIntroCustos(cairo_t* cr, const Asset&) {
    Pose p = figurePose(5, 4);
    drawFigure(cr, 5, p, 380, 314, 2.05);
}

// Entry n - 1 holds the text of dialogue n. A further line needs a larger array, a longer loop in
// addScenePainters and a look at the n == 4 test in dialoguePanel.
const std::array<const char*, 4> kDialogue{
    "The Driftwood Tavern, on the night of the Red Tide. Mystics from every shore have come to "
    "trade stories... and spells.",
    "Beyond the harbour the Void Gate has opened. Its Keeper, Custos, calls every mystic to "
    "prove their valor.",
    "The tide spirit grants you its blessing: win five duels, then face the Keeper at the gate!",
    "The eclipse passes and the Void Gate closes. Custos bows: \"The tides are yours, Mystic.\"",
};

// The ending's figures stand in front of its dialogue, so its line sits above them, below the
// eclipse; the introduction's lines lie along the bottom.
void dialoguePanel(cairo_t* cr, int n) {
    // The panel covers y 84 to 150 for the ending and y 196 to 262 for the introduction.
    const double top = n == 4 ? 84 : 196;
    panel(cr, 16, top, 448, 66, hex(0x2a1a12));
    // n must be 1 to 4; 0 would wrap to a huge index. The text is inset 14 at both sides: it runs
    // from x 30 to 450 inside a panel from 16 to 464.
    paragraph(cr, kDialogue[static_cast<size_t>(n - 1)], 30, top + 10, 420, style(13, paper));
}

void paintContinue(cairo_t* cr, const Asset&) {
    paintStage(cr, 6);
    veil(cr, 0.55);
    text(cr, "CONTINUE?", 240, 70, style(40, gold, Font::Serif));
    text(cr, "Hearts left to fight again", 240, 108, style(13, parchment));
    // Yes over its zone (centre 120, 250, 150 x 100), no over its zone (375, 245, 75 x 50).
    cairo_save(cr);
    // A 140 by 80 button centred on (120, 250) starts at (50, 210). It stays inside its zone by 5
    // at the sides and 10 above and below.
    cairo_translate(cr, 120 - 70, 250 - 40);
    roundedRect(cr, 0, 0, 140, 80, 14);
    fillOutlined(cr, hex(0x2a7a3a), 3.5);
    roundedRect(cr, 7, 6, 126, 68, 10);
    fillOutlined(cr, hex(0x4aa04a), 1.5);
    text(cr, "YES", 70, 40, style(34, white));
    cairo_restore(cr);
    zoneButton(cr, 375, 245, 72, 46, "No");
}

void paintGameOver(cairo_t* cr, const Asset&) {
    // The whole surface is filled first, as no stage or tavern is painted under this picture.
    setColour(cr, hex(0x0a0610));
    cairo_paint(cr);
    Pose p = figurePose(5, 13);
    drawFigure(cr, 5, p, 400, 290, 1.8);
    text(cr, "GAME OVER", 180, 140, style(48, red, Font::Serif));
    text(cr, "The Void Gate stays open...", 180, 184, style(15, parchment));
}

void paintEndingFront(cairo_t* cr, const Asset&) {
    paintStage(cr, 6);
    veil(cr, 0.2);
}

void paintEndingBack(cairo_t* cr, const Asset&) {
    // Dawn over the harbour once the gate has closed.
    paintStage(cr, 1);
    light(cr, 240, 40, 10, 300, hex(0xffffe6), 0.7, hex(0xffe699));
}

// The moon slides over the sun, and the corona flares.
void paintEclipse(cairo_t* cr, const Asset& s) {
    forEachFrame(cr, s, [&](int f, double w, double h) {
        // t runs from 0 at frame 1 to 1 at frame 6, so the motion is tied to six frames; a
        // different count needs a different divisor.
        const double t = (f - 1) / 5.0;
        const double cx = w / 2, cy = h / 2, r = h * 0.36;
        // The glow grows from 1.3 to 2.3 times the sun's radius while its strength goes from 0.3
        // to 0.9. It is painted first so the discs cover its middle.
        light(cr, cx, cy, r, r * (1.3 + t), hex(0xffe6ff), 0.3 + 0.6 * t, hex(0xcc80ff));
        circle(cr, cx, cy, r);
        fillOutlined(cr, hex(0xffe08a), 2);
        // The dark disc starts 2.1 r to the left, just clear of the sun since the radii add up to
        // 2.02 r. With h = 100, r is 36 and the gap between centres falls from 75.6 to 0. The
        // extra 2 percent makes it cover the sun's face at the end.
        circle(cr, cx - r * 2.1 * (1 - t), cy, r * 1.02);
        setColour(cr, hex(0x140c20));
        cairo_fill(cr);
    });
}

// The pose of frame f (1..38): character n has frames 4n-3 .. 4n, two of its first pose, at
// rest (also its statistics portrait), and two of its second; n 10 is the unknown one.
struct EndingPose {
    int character;
    Pose pose;
};
EndingPose endingPose(int f) {
    const int n = (f + 3) / 4;
    const int k = (f - 1) % 4;
    const int character = n == 10 ? 5 : n;
    Pose p = figurePose(character, k < 2 ? 1 + k : (character == 5 ? 15 : 13));
    if (k == 3)
        p.bob -= 2;
    if (n == 10) {
        p = figurePose(5, 1 + k % 2);
        p.tint = hex(0x0a0a10);
        p.tintAmount = 0.92;
    }
    return {character, p};
}

// Where a pose's two frames are drawn: one scale and place for both, so the figure does not
// jump between them, and every arm and weapon inside the box. The statistics show the portrait
// at x 90 with the mode label from x 129 on, so the box keeps clear of the frame's right part.
struct Fit {
    double x, ground, scale;
};
Fit fitEndingFigure(int firstFrame, double w, double h) {
    constexpr double kLeft = 8, kRightClear = 16, kTop = 6, kBottom = 5, kLargest = 1.15;
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (int f = firstFrame; f < firstFrame + 2; ++f) {
        // Drawn once on a scratch surface and measured by its visible pixels: the figure's
        // layers are painted as groups, which a recording surface measures as unbounded.
        constexpr int kRoomW = 400, kRoomH = 400, kOriginX = 200, kOriginY = 300;
        cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kRoomW, kRoomH);
        cairo_t* sc = cairo_create(scratch);
        const EndingPose ep = endingPose(f);
        drawFigure(sc, ep.character, ep.pose, kOriginX, kOriginY, 1);
        cairo_destroy(sc);
        cairo_surface_flush(scratch);
        const unsigned char* data = cairo_image_surface_get_data(scratch);
        const int stride = cairo_image_surface_get_stride(scratch);
        for (int py = 0; py < kRoomH; ++py)
            for (int px = 0; px < kRoomW; ++px) {
                uint32_t pixel;
                std::memcpy(&pixel, data + py * stride + px * 4, 4);
                if ((pixel >> 24) == 0)
                    continue;
                x0 = std::min(x0, double(px - kOriginX));
                y0 = std::min(y0, double(py - kOriginY));
                x1 = std::max(x1, double(px + 1 - kOriginX));
                y1 = std::max(y1, double(py + 1 - kOriginY));
            }
        cairo_surface_destroy(scratch);
    }
    const double boxW = w - kLeft - kRightClear, boxH = h - kTop - kBottom;
    const double scale = std::min({kLargest, boxW / (x1 - x0), boxH / (y1 - y0)});
    // Centred across the box, the lowest ink on the box's floor.
    return {kLeft + boxW / 2 - (x0 + x1) / 2 * scale, h - kBottom - y1 * scale, scale};
}

void paintEndingFigures(cairo_t* cr, const Asset& s) {
    std::array<Fit, 19> fits{}; // one per pair of frames
    for (size_t pair = 0; pair < fits.size(); ++pair)
        fits[pair] = fitEndingFigure(static_cast<int>(pair) * 2 + 1, s.frameW, s.frameH);
    forEachFrame(cr, s, [&](int f, double w, double h) {
        if (f > 38)
            return;
        const int n = (f + 3) / 4;
        const EndingPose ep = endingPose(f);
        const Fit& fit = fits[static_cast<size_t>(f - 1) / 2];
        drawFigure(cr, ep.character, ep.pose, fit.x, fit.ground, fit.scale);
        if (n == 10)
            text(cr, "?", w / 2, h / 2, style(40, gold, Font::Serif));
    });
}

// The credits scroll up the stage's left part, clear of the next button at the lower right
// (from x 336 on the stage; the picture starts at x 20): every line wraps inside the panel.
void paintCredits(cairo_t* cr, const Asset& s) {
    constexpr double kPanelX = 8, kPanelW = 300, kColumnX = 26, kColumnW = kPanelW - 36;
    roundedRect(cr, kPanelX, 4, kPanelW, s.height - 8, 16);
    setColour(cr, ink, 0.72);
    cairo_fill(cr);
    auto centred = [&](const std::string& line, double y, const TextStyle& st) {
        return paragraph(cr, line, kColumnX, y, kColumnW, st, 1.3, true);
    };
    double y = 24;
    text(cr, "Tides of Valor", kColumnX + kColumnW / 2, y + 17,
         style(34, gold, Font::Serif, kColumnW));
    y += 44;
    y = centred("Clash of the Mystics", y, style(17, parchment)) + 12;
    y = centred("A game of magical duels fought with cards, for one player or two.", y,
                style(13, paper)) +
        22;
    y = centred("THE MYSTICS", y, style(20, amber, Font::Serif)) + 8;
    for (int n = 1; n <= rules::kCharacterCount; ++n) {
        const Look& l = lookOf(n);
        drawFigure(cr, n, figurePose(n, 1), kColumnX + 22, y + 46, 0.46);
        textLeft(cr, l.name, kColumnX + 56, y + 16, style(17, gold, Font::Serif, kColumnW - 56));
        paragraph(cr, l.title, kColumnX + 56, y + 29, kColumnW - 56, style(12, parchment));
        y += 46;
    }
    y += 24;
    y = centred("MADE BY", y, style(20, amber, Font::Serif)) + 6;
    y = centred("The Tides of Valor studio: the rules, the duels and the code, every picture "
                "drawn and every sound played by its own tools",
                y, style(13, paper)) +
        22;
    y = centred("BUILT WITH", y, style(20, amber, Font::Serif)) + 6;
    y = centred("C++20, SDL2 with SDL_image, SDL_mixer and SDL_ttf, cairo, SQLite, nlohmann/json, "
                "asio, libcurl, NATS, GoogleTest, Google Benchmark and the DejaVu fonts",
                y, style(14, paper)) +
        26;
    centred("Thank you for playing!", y, style(20, gold, Font::Serif));
}

// --- online rooms ---

void paintLobby(cairo_t* cr, const Asset&) {
    paintTavern(cr, 1);
    veil(cr, 0.3);
    // Left: room code, search countdown and status; right: the tips board.
    panel(cr, 16, 24, 208, 250, hex(0x3a2418));
    roundedRect(cr, 70, 136, 100, 58, 8);
    fillOutlined(cr, parchment, 2.5);
    text(cr, "SEARCH", 120, 124, style(12, parchment));
    panel(cr, 236, 24, 230, 250, hex(0x2a1a12));
    text(cr, "NOTICE BOARD", 351, 42, style(13, gold));
    // The challenge button below (at 380, 295) shares its "Share" art with the result screens;
    // this caption says what it does here.
    text(cr, "Invite a friend to a duel", 380, 246, style(12, gold, Font::Sans, 200));
    cairo_save(cr);
    cairo_translate(cr, 380, 261);
    cairo_rotate(cr, M_PI / 2); // pointing down at the button
    arrow(cr, 0, 0, 14, 6, false, gold);
    cairo_restore(cr);
}

void paintRoomCode(cairo_t* cr, const Asset&) {
    paintTavern(cr, 1);
    veil(cr, 0.45);
    text(cr, "Enter the Room Code", 240, 28, style(20, gold, Font::Serif));
    // The slate behind the code display (y 75) and the keypad's board (rows 140 to 220).
    panel(cr, 110, 46, 260, 58, hex(0x2a1a12));
    // The board spans y 112 to 246, so it reaches 28 above the first row's line and 26 below the
    // last one's.
    roundedRect(cr, 12, 112, 456, 134, 10);
    fillOutlined(cr, darkWood, 3);
}

} // namespace

// Painters are stored under the catalogue's paths. Those that need a page or stage number are
// wrapped in lambdas to fit the table's signature. The lambdas copy n, because they run after the
// loop variable is gone and a reference would dangle.
void addScenePainters(PainterTable& t) {
    t[assets::titleBackground().path] = paintTitleBackground;
    for (int n = 1; n <= 10; ++n)
        t[assets::characterSelectPage(n).path] = [n](cairo_t* cr, const Asset&) {
            characterPage(cr, n);
        };
    for (int n = 1; n <= 6; ++n) {
        t[assets::stagePicture(n).path] = [n](cairo_t* cr, const Asset&) { paintStage(cr, n); };
        t[assets::stageSelectPage(n).path] = [n](cairo_t* cr, const Asset&) {
            stageSelectPage(cr, n);
        };
        t[assets::loadingPicture(n).path] = [n](cairo_t* cr, const Asset&) {
            loadingPicture(cr, n);
        };
    }
    t[assets::introTavern().path] = paintIntroTavern;
    t[assets::introVoid().path] = paintIntroVoid;
    t[assets::introSpirit().path] = paintIntroSpirit;
    t[assets::introCustos().path] = paintIntroCustos;
    for (int n = 1; n <= 4; ++n)
        t[assets::dialogue(n).path] = [n](cairo_t* cr, const Asset&) { dialoguePanel(cr, n); };
    t[assets::continuePicture().path] = paintContinue;
    t[assets::gameOverPicture().path] = paintGameOver;
    t[assets::endingFront().path] = paintEndingFront;
    t[assets::endingBack().path] = paintEndingBack;
    t[assets::eclipse().path] = paintEclipse;
    t[assets::endingFigures().path] = paintEndingFigures;
    t[assets::credits().path] = paintCredits;
    t[assets::lobbyBackground().path] = paintLobby;
    t[assets::roomCodeBackground().path] = paintRoomCode;
}

} // namespace tov::assetgen
