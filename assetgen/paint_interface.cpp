// Digits, letters, labels, buttons and keys: everything a player reads or taps.

#include "app/catalogue/catalogue.h"
#include "assetgen/icons.h"
#include "assetgen/painters.h"

#include <array>
#include <cmath>
#include <string>

namespace tov::assetgen {

namespace {

using namespace palette;

// A glyph as big and bold as its cell allows, with a dark rim so it reads on any background.
void glyph(cairo_t* cr, const std::string& g, double w, double h, Rgb fill, Rgb rim,
           double rimWidth, double sizeFactor = 0.86) {
    // The cell height sets the size and the width limit leaves room for the rim. A cell 16 by 20
    // with a rim of 3 and the usual factor asks for size 17.2 and at most 12 across.
    TextStyle st;
    st.size = h * sizeFactor;
    st.fill = fill;
    st.outline = rimWidth;
    st.outlineColour = rim;
    st.maxWidth = w - rimWidth - 1;
    text(cr, g, w / 2, h / 2, st);
}

// Draws the sheet's frames from a list of glyphs ("" leaves a frame blank).
template <size_t N>
void glyphSheet(cairo_t* cr, const Asset& s, const std::array<const char*, N>& glyphs, Rgb fill,
                Rgb rim, double rimWidth, double sizeFactor = 0.86) {
    // The frame is checked against N before the array is read, so a sheet with more frames than
    // glyphs simply leaves the rest blank.
    forEachFrame(cr, s, [&](int f, double w, double h) {
        if (f <= static_cast<int>(N) && glyphs[static_cast<size_t>(f - 1)][0] != '\0')
            glyph(cr, glyphs[static_cast<size_t>(f - 1)], w, h, fill, rim, rimWidth, sizeFactor);
    });
}

// Zero comes first here, so digit d is on frame d + 1, with the slash on 11 and a blank on 12.
constexpr std::array<const char*, 12> kHudGlyphs{"0", "1", "2", "3", "4", "5",
                                                 "6", "7", "8", "9", "/", ""};
// One comes first here, so digits 1 to 9 are on the frame of the same number and zero is on frame
// 10. Code that turns a number into frames must know which of the two orders its sheet uses.
constexpr std::array<const char*, 12> kOneFirstGlyphs{"1", "2", "3", "4", "5", "6",
                                                      "7", "8", "9", "0", "",  ""};

void paintHudWhite(cairo_t* cr, const Asset& s) {
    glyphSheet(cr, s, kHudGlyphs, white, ink, 3, 0.9);
}
// Same glyphs and frames as the white set, but a dark fill with a light rim, for digits that stand
// on a pale plate.
void paintHudDark(cairo_t* cr, const Asset& s) {
    glyphSheet(cr, s, kHudGlyphs, hex(0x2a2f55), paper, 2.5, 0.9);
}
void paintTimerDigits(cairo_t* cr, const Asset& s) {
    glyphSheet(cr, s, kOneFirstGlyphs, gold, ink, 4);
}
void paintLargeDigits(cairo_t* cr, const Asset& s) {
    glyphSheet(cr, s, kOneFirstGlyphs, paper, darkWood, 4);
}
void paintDarkDigits(cairo_t* cr, const Asset& s) {
    glyphSheet(cr, s, kOneFirstGlyphs, hex(0x3a2418), parchment, 3);
}

// Five rows of "0".."9" and a sign: score, damage, shield, spell points, health.
void paintCombatText(cairo_t* cr, const Asset& s) {
    const std::array<Rgb, 5> colours{paper, red, blue, yellow, green};
    const std::array<const char*, 5> signs{"+", "-", "+", "+", "+"};
    forEachFrame(cr, s, [&](int f, double w, double h) {
        // Every row takes 11 frames, ten digits and a sign. Frame 13 is row 1, column 1, a red
        // "1", and frame 22 is that row's "-". The colour and sign arrays cover frames 1 to 55; a
        // sixth row would read past them.
        const int row = (f - 1) / 11, col = (f - 1) % 11;
        const std::string g = col < 10 ? std::to_string(col) : signs[static_cast<size_t>(row)];
        glyph(cr, g, w, h, colours[static_cast<size_t>(row)], ink, 4, 0.92);
    });
}

// Five colour sets of "0".."9" and a blank.
void paintSmallDigits(cairo_t* cr, const Asset& s) {
    const std::array<Rgb, 5> colours{white, hex(0xff4a3a), hex(0x4aa0ff), yellow, hex(0x5ad05a)};
    forEachFrame(cr, s, [&](int f, double w, double h) {
        // Set n starts at frame 11 * n + 1, the same step as the combat text. Frame 25 is set 2,
        // column 2, a "2" in the third colour. Column 10 draws nothing and gives each set its
        // blank.
        const int set = (f - 1) / 11, col = (f - 1) % 11;
        if (col < 10)
            glyph(cr, std::to_string(col), w, h, colours[static_cast<size_t>(set)], ink, 3, 0.92);
    });
}

void paintCodeLetters(cairo_t* cr, const Asset& s) {
    forEachFrame(cr, s, [&](int f, double w, double h) {
        // The slot is a drawn bar, not a character, so it returns before the lettering below.
        if (f == 29) { // "_": an empty slot
            roundedRect(cr, 6, h - 12, w - 12, 7, 3);
            fillOutlined(cr, parchment, 2);
            return;
        }
        // Frames 1 to 26 are "A" to "Z", found by counting on from 'A', so frame 3 is "C". Any
        // frame without a case of its own shows "-".
        std::string g = f <= 26   ? std::string(1, static_cast<char>('A' + f - 1))
                        : f == 27 ? "?"
                        : f == 28 ? "!"
                                  : "-";
        glyph(cr, g, w, h, paper, ink, 4, 0.8);
    });
}

// Menu labels: plain on even frames, highlighted on the frame before.
void paintMenuLabels(cairo_t* cr, const Asset& s) {
    // Twenty words at two frames each cover frames 1 to 40. The order is the frame layout, so
    // putting a word in the middle shifts every later label and can also change which ones are
    // drawn as headers.
    static constexpr std::array<const char*, 20> kWords{
        "ONE PLAYER", "Story",       "Single Battle", "1P Stats",    "DIFFICULTY",
        "Initiate",   "Normal",      "Guardian",      "MAIN MENU",   "1 Player",
        "2 Players",  "How to Play", "TWO PLAYERS",   "Direct Link", "Matchmaking",
        "2P Stats",   "DIRECT LINK", "Join",          "Host",        ""};
    forEachFrame(cr, s, [&](int f, double w, double h) {
        // Frames 5 and 6 both give label 2, "Single Battle", lit on 5 and plain on 6.
        const int label = (f - 1) / 2; // 0-based label index
        const bool lit = f % 2 == 1;
        const std::string word = kWords[static_cast<size_t>(label)];
        if (word.empty())
            return;                         // "blank"
        // Pages are four labels long, so indices 0, 4, 8, 12 and 16 are headers; these are the
        // words written in capitals.
        const bool header = label % 4 == 0; // each page's first label
        if (header) {
            // Headers: a ribbon rather than a plaque.
            polygon(cr, {4, 4, w - 4, 4, w - 18, h / 2, w - 4, h - 4, 4, h - 4, 18, h / 2});
            fillOutlined(cr, lit ? wine : darkWood, 2.5);
            TextStyle st;
            st.size = 19;
            st.fill = lit ? gold : parchment;
            st.font = Font::Serif;
            st.maxWidth = w - 50;
            text(cr, word, w / 2, h / 2, st);
        } else {
            plaque(cr, w, h, word, lit, 19);
        }
    });
}

// A long wooden button; pressed buttons sit lower and darker.
void buttonBase(cairo_t* cr, double w, double h, bool pressed) {
    // The body moves down 3 when pressed. The drop shadow and the strip of light belong to the
    // raised state only, and the shadow is painted first so that just its lower edge shows.
    const double dy = pressed ? 3 : 0;
    if (!pressed) {
        roundedRect(cr, 4, 7, w - 8, h - 9, 12);
        setColour(cr, ink, 0.5);
        cairo_fill(cr);
    }
    roundedRect(cr, 4, 3 + dy, w - 8, h - 10, 12);
    fillOutlined(cr, pressed ? darker(wood, 0.2) : wood, 3);
    roundedRect(cr, 9, 7 + dy, w - 18, h - 18, 8);
    setColour(cr, pressed ? hex(0xd8c090) : parchment);
    cairo_fill(cr);
    if (!pressed) {
        setColour(cr, white, 0.5);
        cairo_rectangle(cr, 16, 9, w - 32, 3);
        cairo_fill(cr);
    }
}

// What a button carries on top of the shared wooden base; Blank leaves the base bare.
enum class Face { BackArrow, Share, Prev, Next, Delete, Ok, Blank };

void button(cairo_t* cr, double w, double h, Face face, bool pressed) {
    buttonBase(cr, w, h, pressed);
    // The body starts at 3 and is h - 10 high, so this is its middle. The extra 3 for a pressed
    // button must match the shift in buttonBase, or the face would not sink with the wood.
    const double cy = (h - 10) / 2 + 3 + (pressed ? 3 : 0);
    TextStyle st;
    st.size = 20;
    st.fill = hex(0x5a2a14);
    st.outline = 0;
    st.maxWidth = w - 50;
    switch (face) {
    case Face::BackArrow:
        arrow(cr, w / 2, cy, 64, 13, true, pressed ? amber : gold);
        break;
    case Face::Share:
        text(cr, "Share", w / 2 + 10, cy, st);
        // Three linked dots: the sign for passing something on.
        setColour(cr, hex(0x5a2a14));
        cairo_set_line_width(cr, 2.5);
        cairo_move_to(cr, 26, cy - 7);
        cairo_line_to(cr, 16, cy);
        cairo_line_to(cr, 26, cy + 7);
        cairo_stroke(cr);
        circle(cr, 26, cy - 7, 4);
        circle(cr, 16, cy, 4);
        circle(cr, 26, cy + 7, 4);
        fillOutlined(cr, blue, 1.5);
        break;
    case Face::Prev:
        // The arrow points left from the left end and the word gives way by 12 to the right; Next
        // is the mirror image.
        arrow(cr, 30, cy, 26, 9, true, gold);
        text(cr, "Prev", w / 2 + 12, cy, st);
        break;
    case Face::Next:
        arrow(cr, w - 30, cy, 26, 9, false, gold);
        text(cr, "Next", w / 2 - 12, cy, st);
        break;
    case Face::Delete:
        st.fill = red;
        text(cr, "Delete", w / 2, cy, st);
        break;
    case Face::Ok:
        st.size = 24;
        st.fill = hex(0x2a7a2a);
        text(cr, "OK", w / 2, cy, st);
        break;
    case Face::Blank:
        break;
    }
}

// Eight buttons, two columns by four rows; rows 2 and 4 hold the pressed forms of rows 1 and 3.
void buttonSheet(cairo_t* cr, const Asset& s, const std::array<Face, 4>& faces) {
    forEachFrame(cr, s, [&](int f, double w, double h) {
        // The column picks one of a pair and the block of four picks the pair. Frame 7 gives 0 + 1
        // * 2 = 2, the third face, and (7 - 1) % 4 = 2 marks it as pressed. Four faces cover
        // frames 1 to 8 and no more.
        const int resting = (f - 1) % 2 + ((f - 1) / 4) * 2; // index into faces
        button(cr, w, h, faces[static_cast<size_t>(resting)], (f - 1) % 4 >= 2);
    });
}

// Back arrow (1, pressed 3), Share (2, 4), Prev (5, 7), Next (6, 8).
void paintLongButtons(cairo_t* cr, const Asset& s) {
    buttonSheet(cr, s, {Face::BackArrow, Face::Share, Face::Prev, Face::Next});
}

// The room-code buttons: back arrow (1, 3), Delete (5, 7), OK (6, 8).
void paintRoomCodeButtons(cairo_t* cr, const Asset& s) {
    // Blank holds the second place so that the others keep their frames; frames 2 and 4 show bare
    // wood.
    buttonSheet(cr, s, {Face::BackArrow, Face::Blank, Face::Delete, Face::Ok});
}

void paintSocialButton(cairo_t* cr, const Asset& s) {
    forEachFrame(cr, s, [&](int f, double w, double h) {
        roundedRect(cr, 4, 4, w - 8, h - 8, 12);
        fillOutlined(cr, hex(0x3b5ba0), 3);
        setColour(cr, white, 0.3);
        cairo_rectangle(cr, 12, 8, w - 24, 3);
        cairo_fill(cr);
        // A heart that beats over the four frames.
        const double beat = std::array<double, 4>{1.0, 1.15, 1.25, 1.1}[static_cast<size_t>(f - 1)];
        // The heart's path is laid down under the beating scale, but the scale is undone before it
        // is filled. Cairo keeps the path across cairo_restore, so the heart changes size while
        // its outline keeps one thickness.
        cairo_save(cr);
        cairo_translate(cr, w / 2, h / 2 - 4);
        cairo_scale(cr, beat, beat);
        cairo_move_to(cr, 0, 12);
        cairo_curve_to(cr, -22, -2, -10, -20, 0, -8);
        cairo_curve_to(cr, 10, -20, 22, -2, 0, 12);
        cairo_close_path(cr);
        cairo_restore(cr);
        fillOutlined(cr, hex(0xff6a7a), 2);
        TextStyle st;
        st.size = 11;
        st.fill = white;
        st.outline = 0;
        text(cr, "LIKE", w / 2, h - 13, st);
    });
}

// A wave breaking under a star on a round shield: the tides and the mystics.
void paintWindowIcon(cairo_t* cr, const Asset& s) {
    paintAppIcon(cr, s.width);
}

void paintMusicToggle(cairo_t* cr, const Asset& s) {
    forEachFrame(cr, s, [&](int f, double w, double h) {
        // The disc follows the frame size, but the notes and the slash use fixed coordinates, the
        // slash being centred on (32, 32). They only line up while the frame's middle is there
        // too.
        circle(cr, w / 2, h / 2, w / 2 - 4);
        fillOutlined(cr, f == 1 ? wood : hex(0x5a4a40), 3);
        // A pair of quavers.
        const Rgb note = f == 1 ? gold : stone;
        setColour(cr, ink);
        cairo_set_line_width(cr, 3);
        cairo_move_to(cr, 26, 42);
        cairo_line_to(cr, 26, 18);
        cairo_line_to(cr, 44, 14);
        cairo_line_to(cr, 44, 38);
        cairo_stroke(cr);
        ellipse(cr, 22, 43, 6, 4.5);
        fillOutlined(cr, note, 2);
        ellipse(cr, 40, 39, 6, 4.5);
        fillOutlined(cr, note, 2);
        if (f == 2) {
            setColour(cr, red);
            cairo_set_line_width(cr, 5);
            cairo_move_to(cr, 14, 50);
            cairo_line_to(cr, 50, 14);
            cairo_stroke(cr);
        }
    });
}

void key(cairo_t* cr, double w, double h, bool lit) {
    roundedRect(cr, 2, 2, w - 4, h - 4, 6);
    fillOutlined(cr, lit ? gold : wood, 2.5);
    // The cap lies 3 below the top of the base but 5 above its bottom, so the wider lower rim
    // makes the key look raised.
    roundedRect(cr, 6, 5, w - 12, h - 12, 4);
    setColour(cr, lit ? hex(0xffe27a) : hex(0x9a6440));
    cairo_fill(cr);
}

void paintKeypad(cairo_t* cr, const Asset& s) {
    // Frame 1 is the lit key and any other frame the plain one. Keys carry no letters; those come
    // from the overlay.
    forEachFrame(cr, s, [&](int f, double w, double h) { key(cr, w, h, f == 1); });
}

// The key letters at the places the key sprites stand, 44 apart in three rows.
void paintKeypadOverlay(cairo_t* cr, const Asset&) {
    struct Row {
        const char* letters;
        double x0, y;
    };
    // Each row gives the centre of its first key, and later letters follow 44 apart: "D", third in
    // the second row, lands at x = 64 + 88 = 152. If the key sprites move, these starts must move
    // with them.
    const Row rows[] = {{"QWERTYUIOP", 44, 140}, {"ASDFGHJKL", 64, 180}, {"ZXCVBNM", 88, 220}};
    TextStyle st;
    st.size = 20;
    st.fill = paper;
    st.outline = 3.5;
    // The inner loop stops at the string's terminating zero, so the rows may differ in length.
    for (const auto& r : rows)
        for (int i = 0; r.letters[i]; ++i)
            text(cr, std::string(1, r.letters[i]), r.x0 + 44 * i, r.y - 1, st);
}

void paintModeLabels(cairo_t* cr, const Asset& s) {
    // Words and colours are parallel arrays read with f - 1: a new mode needs an entry in both,
    // and the sheet may not have more frames than entries.
    static constexpr std::array<const char*, 4> kModes{"Story", "Single Battle", "Matchmaking",
                                                       "Direct Link"};
    static constexpr std::array<uint32_t, 4> kColours{0x8e2a2a, 0x7b4a2b, 0x2a5a8e, 0x2a7a4a};
    forEachFrame(cr, s, [&](int f, double w, double h) {
        roundedRect(cr, 1.5, 1.5, w - 3, h - 3, 6);
        fillOutlined(cr, hex(kColours[static_cast<size_t>(f - 1)]), 2);
        TextStyle st;
        st.size = 14;
        st.fill = paper;
        st.outline = 0;
        st.maxWidth = w - 10;
        text(cr, kModes[static_cast<size_t>(f - 1)], w / 2, h / 2, st);
    });
}

void paintOutcomeBanner(cairo_t* cr, const Asset& s) {
    forEachFrame(cr, s, [&](int f, double w, double h) {
        // Frame 1 is the win; any other frame is drawn as a defeat.
        const bool won = f == 1;
        polygon(cr, {2, 4, w - 2, 4, w - 14, h / 2, w - 2, h - 4, 2, h - 4, 14, h / 2});
        fillOutlined(cr, won ? hex(0x2a6a2a) : wine, 3);
        TextStyle st;
        st.size = 30;
        st.fill = won ? gold : hex(0xffb0a0);
        st.font = Font::Serif;
        st.outline = 4;
        text(cr, won ? "VICTORY" : "DEFEAT", w / 2, h / 2, st);
    });
}

// Captions: 1 Normal, 2 Initiate, 3 Guardian; 4 all duels, 5 recent duels.
void paintCaptions(cairo_t* cr, const Asset& s) {
    // Here Normal comes before Initiate, while the menu labels list Initiate first, so a
    // difficulty's position in one sheet cannot be used for the other.
    static constexpr std::array<const char*, 5> kWords{"Normal", "Initiate", "Guardian",
                                                       "All Duels", "Last 10"};
    static constexpr std::array<uint32_t, 5> kColours{0xc0c8d8, 0xd89a5a, 0xf0c040, 0x9ad0f0,
                                                      0x9af0b0};
    forEachFrame(cr, s, [&](int f, double w, double h) {
        TextStyle st;
        st.size = 30;
        st.font = Font::Serif;
        st.fill = hex(kColours[static_cast<size_t>(f - 1)]);
        st.outline = 4;
        st.maxWidth = w - 8;
        text(cr, kWords[static_cast<size_t>(f - 1)], w / 2, h / 2, st);
    });
}

void paintRankNumbers(cairo_t* cr, const Asset& s) {
    forEachFrame(cr, s, [&](int f, double w, double h) {
        // Eight ranks run from pure gold at frame 1 to the brown at frame 8; frame 4 is 3 / 7 of
        // the way.
        const Rgb c = mix(gold, hex(0xa0623a), (f - 1) / 7.0);
        star(cr, w / 2, h / 2, w / 2 - 2, w / 2 - 7, 12);
        fillOutlined(cr, c, 2);
        // The disc is 2 smaller in radius than the star's inner points, so a ring of the lighter
        // colour stays visible around it. The number uses a factor of 0.6 to fit inside.
        circle(cr, w / 2, h / 2, w / 2 - 9);
        fillOutlined(cr, darker(c, 0.15), 1.5);
        glyph(cr, std::to_string(f), w, h, white, ink, 3.5, 0.6);
    });
}

// Shown at (400, 265) over the result and statistics screens while they are captured, where a
// medal's laurel reaches to x 396 on the stage: the mark keeps to the part right of it.
void paintWatermark(cairo_t* cr, const Asset& s) {
    constexpr double kFrom = 74; // x 399 on the stage
    const double w = s.width - kFrom - 2, cx = kFrom + w / 2;
    roundedRect(cr, kFrom, 2, w, s.height - 4, 8);
    setColour(cr, ink, 0.55);
    cairo_fill(cr);
    TextStyle st;
    st.size = 12;
    st.font = Font::Serif;
    st.fill = gold;
    st.outline = 0;
    st.maxWidth = w - 6;
    text(cr, "Tides of Valor", cx, s.height / 2.0 - 6, st);
    st.size = 8;
    st.fill = parchment;
    st.font = Font::Sans;
    text(cr, "Clash of the Mystics", cx, s.height / 2.0 + 8, st);
}

// A speech bubble whose three dots light up in turn.
void paintThinkIndicator(cairo_t* cr, const Asset& s) {
    forEachFrame(cr, s, [&](int f, double w, double h) {
        roundedRect(cr, 3, 3, w - 6, h - 12, 10);
        fillOutlined(cr, parchment, 2.5);
        polygon(cr, {w / 2 - 6, h - 10, w / 2 + 6, h - 10, w / 2, h - 2});
        fillOutlined(cr, parchment, 2);
        // The bubble's lower outline would cut across the top of the tail. This patch, 10 wide on
        // a tail 12 wide, paints over that seam so that both read as one shape, and so it must
        // come after both.
        setColour(cr, parchment);
        cairo_rectangle(cr, w / 2 - 5, h - 12, 10, 3);
        cairo_fill(cr);
        // The count goes 0, 1, 2, 3 over frames 1 to 4 and then repeats every four: frame 7 gives
        // 2, which lights the first two dots.
        const int lit = f <= 4 ? f - 1 : (f - 5) % 4; // 0..3 dots
        for (int d = 0; d < 3; ++d) {
            circle(cr, w / 2 - 12 + 12 * d, (h - 9) / 2.0, 4.5);
            fillOutlined(cr, d < lit ? amber : hex(0xc8b890), 1.5);
        }
    });
}

// The title logo; frames 2..6 carry a gleam across the letters.
void titleLettering(cairo_t* cr, double w, double h, double gleam) {
    // Sizes and heights are fractions of h, so the two lines keep their proportions at any logo
    // size. A negative gleam means none, and the function then ends after the lettering.
    TextStyle big;
    big.size = h * 0.46;
    big.font = Font::Serif;
    big.fill = gold;
    big.outline = 6;
    big.maxWidth = w - 20;
    text(cr, "Tides of Valor", w / 2, h * 0.38, big);
    TextStyle small;
    small.size = h * 0.2;
    small.fill = parchment;
    small.outline = 4;
    small.maxWidth = w - 80;
    text(cr, "CLASH OF THE MYSTICS", w / 2, h * 0.8, small);
    if (gleam >= 0) {
        cairo_save(cr);
        const double x = w * gleam;
        // A band of light 80 wide, clear at both edges and brightest at x.
        cairo_pattern_t* p = cairo_pattern_create_linear(x - 40, 0, x + 40, 0);
        cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0);
        cairo_pattern_add_color_stop_rgba(p, 0.5, 1, 1, 0.9, 0.8);
        cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
        // Only over the big letters.
        big.outline = 0;
        // The letters are drawn alone in a group, and the IN operator then keeps the band only
        // where they are. Popping the group also brings back the normal operator, so the following
        // paint lays the gleam over the logo instead of cutting into it.
        cairo_push_group(cr);
        text(cr, "Tides of Valor", w / 2, h * 0.38, big);
        cairo_set_operator(cr, CAIRO_OPERATOR_IN);
        cairo_set_source(cr, p);
        cairo_paint(cr);
        cairo_pop_group_to_source(cr);
        cairo_paint(cr);
        // The pattern was created here, so this reference has to be given back; the context
        // manages its own.
        cairo_pattern_destroy(p);
        cairo_restore(cr);
    }
}

void paintTitleLogo(cairo_t* cr, const Asset& s) {
    forEachFrame(cr, s, [&](int f, double w, double h) {
        // Frame 1 has no gleam. Frame 2 puts its centre at 0.5 / 4.5, about 0.11 of the width,
        // frame 4 at 0.56 and frame 6 at the right edge.
        titleLettering(cr, w, h, f == 1 ? -1 : (f - 1.5) / 4.5);
    });
}

// The start-up logo: frame 1 the finished emblem, 2..14 it forming in a flash of light.
void paintLogo(cairo_t* cr, const Asset& s) {
    forEachFrame(cr, s, [&](int f, double w, double h) {
        const double t = f == 1 ? 1.0 : (f - 1) / 13.0; // how far it has formed
        setColour(cr, hex(0x120c1c));
        cairo_paint(cr);
        // Rays of light behind the emblem.
        cairo_save(cr);
        cairo_translate(cr, w / 2, h * 0.42);
        for (int i = 0; i < 16; ++i) {
            cairo_rotate(cr, M_PI / 8);
            polygon(cr, {0, 0, -14, -h, 14, -h});
            setColour(cr, amber, 0.08 + 0.1 * t);
            cairo_fill(cr);
        }
        cairo_restore(cr);
        // The emblem: a shield with crossed wave and flame.
        const double sc = 0.6 + 0.4 * std::min(1.0, t * 1.2);
        cairo_save(cr);
        cairo_translate(cr, w / 2, h * 0.42);
        cairo_scale(cr, sc, sc);
        emblem(cr);
        cairo_restore(cr);
        TextStyle st;
        st.size = 44;
        st.font = Font::Serif;
        st.fill = gold;
        st.outline = 6;
        // The start-up shows this sheet 1.1 times larger: keep the lettering clear of the edges.
        st.maxWidth = w * 0.8;
        text(cr, "TIDES OF VALOR", w / 2, h * 0.83, st);
        // The flash while it forms.
        if (f > 1) {
            const double flash = std::sin(t * M_PI);
            setColour(cr, white, 0.6 * flash);
            cairo_paint(cr);
        }
    });
}

} // namespace

void emblem(cairo_t* cr) {
    using namespace palette;
    cairo_move_to(cr, -70, -80);
    cairo_line_to(cr, 70, -80);
    cairo_curve_to(cr, 70, 10, 40, 60, 0, 90);
    cairo_curve_to(cr, -40, 60, -70, 10, -70, -80);
    cairo_close_path(cr);
    fillOutlined(cr, hex(0x2a4a8a), 6);
    cairo_move_to(cr, 0, -80);
    cairo_line_to(cr, 70, -80);
    cairo_curve_to(cr, 70, 10, 40, 60, 0, 90);
    cairo_close_path(cr);
    setColour(cr, wine);
    cairo_fill(cr);
    // Wave on the left, flame on the right.
    cairo_move_to(cr, -58, 0);
    cairo_curve_to(cr, -45, -30, -20, -30, -12, -5);
    cairo_curve_to(cr, -25, -15, -35, -5, -30, 10);
    cairo_close_path(cr);
    fillOutlined(cr, water, 3);
    cairo_move_to(cr, 30, 30);
    cairo_curve_to(cr, 5, 10, 20, -20, 30, -50);
    cairo_curve_to(cr, 40, -20, 58, 5, 30, 30);
    cairo_close_path(cr);
    fillOutlined(cr, fire, 3);
    star(cr, 0, -40, 18, 8, 5);
    fillOutlined(cr, gold, 3);
}

void addInterfacePainters(PainterTable& t) {
    t[assets::healthDigits().path] = paintHudWhite;
    t[assets::shieldDigits().path] = paintHudDark;
    t[assets::timerDigits().path] = paintTimerDigits;
    t[assets::largeDigits().path] = paintLargeDigits;
    t[assets::darkDigits().path] = paintDarkDigits;
    t[assets::combatText(assets::CombatText::Score).path] = paintCombatText;
    t[assets::smallDigits(assets::DigitColour::White).path] = paintSmallDigits;
    t[assets::codeLetters().path] = paintCodeLetters;
    t[assets::menuLabels().path] = paintMenuLabels;
    t[assets::longButtonsTitle().path] = paintLongButtons;
    t[assets::roomCodeButtons().path] = paintRoomCodeButtons;
    t[assets::socialButton().path] = paintSocialButton;
    t[assets::windowIcon().path] = paintWindowIcon;
    t[assets::musicToggle().path] = paintMusicToggle;
    t[assets::keypad().path] = paintKeypad;
    t[assets::keypadOverlay().path] = paintKeypadOverlay;
    t[assets::modeLabels().path] = paintModeLabels;
    t[assets::outcomeBanner().path] = paintOutcomeBanner;
    t[assets::difficultyCaptions().path] = paintCaptions;
    t[assets::rankNumbers().path] = paintRankNumbers;
    t[assets::watermark().path] = paintWatermark;
    t[assets::thinkIndicator().path] = paintThinkIndicator;
    t[assets::titleLogo().path] = paintTitleLogo;
    t[assets::logo().path] = paintLogo;
}

} // namespace tov::assetgen
