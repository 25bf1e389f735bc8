#include "app/catalogue/catalogue.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <unordered_map>

namespace tov::assets {

namespace {

// --- building blocks of the table ---

std::vector<int> range(int first, int last) {
    // Both ends are included: range(5, 8) gives 5, 6, 7, 8. A first above last gives an empty
    // list.
    std::vector<int> v;
    for (int f = first; f <= last; ++f)
        v.push_back(f);
    return v;
}

// The frame comes first, then the count: repeat(2, 3) is 2, 2, 2. Listing a frame several times is
// how a sequence holds it longer, since its steps share the sequence's time.
std::vector<int> repeat(int frame, int times) {
    // Round brackets matter here: with braces the vector would hold the two numbers themselves
    // instead of `times` copies of `frame`.
    return std::vector<int>(times, frame);
}

// Concatenates the parts in the order given. A part may be a plain braced list, so {12} among the
// arguments is a list holding the single frame 12, not twelve entries.
std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> v;
    for (const auto& p : parts)
        v.insert(v.end(), p.begin(), p.end());
    return v;
}

// One frame with time 0 and loop count 0, which is the same number as kEndless: there is nothing
// to advance to, so the frame simply stays.
Sequence still(std::string name, int frame) {
    return {std::move(name), {frame}, 0, 0};
}

// timeMs is the length of one whole pass, not of one frame: 79 steps in 4000 ms come to about 51
// ms each. Both name and frames are taken by value and moved on, so temporaries are not copied.
Sequence anim(std::string name, std::vector<int> frames, int timeMs, int loops) {
    return {std::move(name), std::move(frames), timeMs, loops};
}

// Values for the loops argument. Larger numbers ask for that many passes, as the hit flashes of
// the figure sheet do.
constexpr int kOnce = 1, kEndless = 0;

// A picture shown whole: the frame fields keep the defaults of Asset and the sequence list stays
// empty, so there is no sequence name to ask for.
Asset image(std::string path, int w, int h) {
    Asset a;
    a.path = std::move(path);
    a.kind = AssetKind::Image;
    a.width = w;
    a.height = h;
    return a;
}

// A full-screen picture: the 480 x 320 stage.
Asset screen(std::string path) {
    // The size is fixed here, so a background of another size has to go through image() with its
    // own numbers, as the credits do.
    return image(std::move(path), 480, 320);
}

// frameW and frameH are one cell, w and h the whole file. Frames count from 1, left to right and
// then down. The frame count is passed separately because the grid can have spare cells: the
// logo's 1440 x 1650 file holds 3 x 5 = 15 cells of 480 x 330 but 14 frames.
Asset sheet(std::string path, int frameW, int frameH, int frames, int w, int h,
            std::vector<Sequence> seqs) {
    Asset a;
    a.path = std::move(path);
    a.kind = AssetKind::Sheet;
    a.width = w;
    a.height = h;
    a.frameW = frameW;
    a.frameH = frameH;
    a.frameCount = frames;
    a.sequences = std::move(seqs);
    return a;
}

// The path is the bare file name, without the "cooked/" folder the pictures carry, and that bare
// name is also the key under which the registry finds the sound. Width and height are left at
// their defaults.
Asset sound(std::string name) {
    Asset a;
    a.path = std::move(name);
    a.kind = AssetKind::Sound;
    return a;
}

// The same file seen with another screen's sequence names.
Asset view(const Asset& base, std::vector<Sequence> seqs) {
    // Path, kind and geometry come along with the copy; the base's sequences are replaced, not
    // extended, so a view must list every name its screen uses.
    Asset a = base;
    a.sequences = std::move(seqs);
    return a;
}

// Sequences named by text, each one still frame: {"0", 1}, {"1", 2} ...
std::vector<Sequence> stills(std::initializer_list<std::pair<const char*, int>> named) {
    // The names arrive as C strings and become std::string in still(), so the list can be written
    // in place with literals.
    std::vector<Sequence> v;
    for (const auto& [name, frame] : named)
        v.push_back(still(name, frame));
    return v;
}

// "1".."9" on frames 1..9, "0" on 10, "b" on 11: the large digit sheets.
std::vector<Sequence> oneFirstDigits() {
    // Zero sits after nine on these sheets, which is why "0" cannot be computed as first + digit
    // the way zeroFirstDigits does it.
    std::vector<Sequence> v;
    for (int d = 1; d <= 9; ++d)
        v.push_back(still(std::to_string(d), d));
    v.push_back(still("0", 10));
    v.push_back(still("b", 11));
    return v;
}

// "0".."9" from frame first on, then one more named glyph.
std::vector<Sequence> zeroFirstDigits(int first, const char* last) {
    // The digits take ten frames and the last glyph the eleventh. With first = 12, "0" is frame
    // 12, "9" is frame 21 and the last glyph is frame 22, so the next row of such a sheet starts
    // at 23.
    std::vector<Sequence> v;
    for (int d = 0; d <= 9; ++d)
        v.push_back(still(std::to_string(d), first + d));
    v.push_back(still(last, first + 10));
    return v;
}

// The HUD digits: "0".."9" on frames 1..10, "/" on 11, "b" (blank) on 12.
std::vector<Sequence> hudDigits() {
    // zeroFirstDigits(1, "/") ends on frame 11, which leaves 12 for the blank. That fills the 168
    // x 24 file, one row of twelve 14-pixel cells.
    auto v = zeroFirstDigits(1, "/");
    v.push_back(still("b", 12));
    return v;
}

// "1".."n", each the frame of the same number (or reversed: frame n + 1 - r).
std::vector<Sequence> numbered(int n, bool reversed = false) {
    // With n = 8 and reversed set, "1" is frame 8 and "8" is frame 1; otherwise name and frame
    // number agree.
    std::vector<Sequence> v;
    for (int r = 1; r <= n; ++r)
        v.push_back(still(std::to_string(r), reversed ? n + 1 - r : r));
    return v;
}

// The long-button sheet: 2 x 4 frames. Left column the back arrow (1, pressed 3) and the Prev
// label (5, pressed 7); right column Share (2, pressed 4) and Next (6, pressed 8).
Asset longButtons(std::vector<Sequence> seqs) {
    // Only the sequences vary between uses; the geometry is written once. The result is added as a
    // file a single time, and the other screens get views of it, so that the file is not listed
    // twice.
    return sheet("cooked/ui/longbuttons.png", 136, 48, 8, 272, 192, std::move(seqs));
}

// The poses shared by every figure sheet, addressed by name. Frame 5 is the common standing pose:
// the hp, shld and sp flashes alternate it with frames 6, 7 and 8. Each flash pass has five steps
// in 150 ms, and eight passes last 1200 ms, as long as "cast". "hit" runs 9 x 100 = 900 ms and
// "hitdefeat" 20 x 100 = 2000 ms. In repeat(12, 11) it is frame 12 that is shown, eleven times.
std::vector<Sequence> figureSequences() {
    return {
        anim("idle", {1, 2}, 750, kEndless),
        anim("casting", {3, 4}, 750, kEndless),
        anim("cast", {5}, 1200, kOnce),
        anim("spcast", {5}, 2000, kOnce),
        anim("hezrii", repeat(12, 11), 1700, kOnce),
        anim("hp", {6, 5, 6, 5, 6}, 150, 8),
        anim("shld", {7, 5, 7, 5, 7}, 150, 8),
        anim("sp", {8, 5, 8, 5, 8}, 150, 8),
        anim("hit", {9, 10, 12}, 100, 9),
        anim("hitdefeat", {9, 10, 12}, 100, 20),
        anim("defeat", {11}, 0, kEndless),
        anim("victoryStand", {5}, 100, kOnce),
    };
}

// Every figure sheet has the same layout.
Asset figureSheet(std::string path) {
    return sheet(std::move(path), 102, 120, 15, 408, 480, figureSequences());
}

constexpr int kCharacters = 9;
constexpr int kSpellFrames = 12, kAttackFrames = 9;

// A character's own pictures and sounds.
struct CharacterArt {
    const char* name;
    int splw, splh, splcw, splch; // spell-effect frame and sheet
    EffectPlacement spell;
    int dmgw, dmgh, dmgcw, dmgch; // attack-effect frame and sheet
    EffectPlacement attack;
    const char* spellSound;
    const char* attackSound;
};

// clang-format off
constexpr std::array<CharacterArt, kCharacters> kArt{{
    // name          splw splh splcw splch  psx  esx sply   dmgw dmgh dmgcw dmgch pdmgpx edmgpx dmgpy
    {"admfrolan",    258, 156, 774, 624, {155, 320, 140},  318, 132, 318, 1188, {275, 205, 150}, "effect-admiralfrolan.wav", "effect-water-admfrolan.wav"},
    {"aegisa",       210, 210, 630, 840, {110, 370, 140},  162, 144, 486,  432, {376, 104, 135}, "effect-aegisa.wav",        "effect-nature-aegisa.wav"},
    {"captdarian",   378, 108, 756, 648, {240, 240, 155},  372, 138, 372, 1242, {235, 245, 150}, "effect-captaindarian.wav", "effect-fire-captdarian.wav"},
    {"cicily",        90, 150, 540, 300, {190, 290, 135},  207, 192, 621,  576, {376, 104, 126}, "effect-cicily.wav",        "effect-water-cicily.wav"},
    {"custos",       300, 120, 900, 480, {300, 180, 142},  324, 120, 648,  600, {300, 180, 150}, "effect-custos.wav",        "effect-nature-custos.wav"},
    {"deltissar",    249, 228, 747, 912, {363, 117, 109},  318, 216, 954,  648, {290, 190, 105}, "effect-deltissar.wav",     "effect-earth-deltissar.wav"},
    {"hezrii",       174, 186, 696, 558, {100, 380, 125},  318, 132, 318, 1188, {300, 180, 150}, "effect-hezrii.wav",        "effect-nature-hezrii.wav"},
    {"moonclaw",     174, 186, 696, 558, {115, 360, 132},  249, 219, 747,  657, {300, 180, 105}, "effect-moonclaw.wav",      "effect-earth-moonclaw.wav"},
    {"zensha",       210, 180, 630, 720, {105, 375, 130},  249, 186, 747,  558, {345, 155, 120}, "effect-zensha.wav",        "effect-fire-zensha.wav"},
}};
// clang-format on

// Character indexes 1..9, other values clamped into that range.
const CharacterArt& artOf(int character) {
    return kArt[static_cast<size_t>(std::clamp(character, 1, kCharacters) - 1)];
}

std::string characterFolder(int character) {
    return std::string("cooked/effects/characters/") + artOf(character).name;
}

// Ending poses ("Na", "Nb") and the statistics portraits ("1".."10") share one sheet.
std::vector<Sequence> endingFigureSequences() {
    // Milliseconds for one pass of the two-frame loop, by character 1 to 9. The values differ, so
    // figures shown together drift apart instead of moving in step.
    constexpr std::array<int, 9> tempo{800, 750, 820, 750, 625, 775, 725, 700, 750};
    std::vector<Sequence> v;
    for (int n = 1; n <= 9; ++n) {
        // Characters count from 1, the array from 0.
        const int t = tempo[static_cast<size_t>(n - 1)];
        // Each character owns four frames in a row, two per pose: character 1 has "1a" on 1, 2 and
        // "1b" on 3, 4; character 9 has "9a" on 33, 34 and "9b" on 35, 36.
        v.push_back(anim(std::to_string(n) + "a", {4 * n - 3, 4 * n - 2}, t, kEndless));
        v.push_back(anim(std::to_string(n) + "b", {4 * n - 1, 4 * n}, t, kEndless));
    }
    // Portraits: each character's first pose, except custos, shown in its second.
    for (int n = 1; n <= 9; ++n) {
        // For n = 5 the first pose would start at 4 * 5 - 3 = 17; 19 is where "5b" starts.
        const int first = n == 5 ? 19 : 4 * n - 3;
        // A portrait reuses its character's tempo, so it moves at the same speed as the ending
        // pose.
        v.push_back(anim(std::to_string(n), {first, first + 1}, tempo[static_cast<size_t>(n - 1)],
                         kEndless));
    }
    // The tenth portrait has frames of its own after the nine blocks of four (9 * 4 = 36), so it
    // lies outside the loop and has no "a" or "b" pose.
    v.push_back(anim("10", {37, 38}, 750, kEndless));
    return v;
}

// Builds two stills per label, the plain name and "h" plus the name: "story" is frame 4 and
// "hstory" frame 3. The plain frames must stay even, since an odd one would make its highlight
// fall on the label before it.
std::vector<Sequence> menuLabelSequences() {
    // Plain frames; the highlighted form is the frame before.
    static constexpr std::array<std::pair<const char*, int>, 19> kLabels{{
        {"1playermenu", 2},     {"story", 4},       {"singlebattle", 6}, {"1pstat", 8},
        {"difficultymenu", 10}, {"initiate", 12},   {"normal", 14},      {"guardian", 16},
        {"select", 18},         {"1player", 20},    {"2players", 22},    {"howtoplay", 24},
        {"2playermenu", 26},    {"directlink", 28}, {"matchmaking", 30}, {"2pstats", 32},
        {"directlinkmenu", 34}, {"join", 36},       {"host", 38},
    }};
    // 19 labels give 38 sequences, and "blank" makes 39. Adding a label means changing the array
    // size as well as the list.
    std::vector<Sequence> v;
    for (const auto& [name, frame] : kLabels) {
        v.push_back(still(name, frame));
        v.push_back(still(std::string("h") + name, frame - 1));
    }
    // Has no "h" partner, so it cannot be shown highlighted.
    v.push_back(still("blank", 40)); // fills the third place of the direct-link page
    return v;
}

// Names are the characters themselves, so a room code can be drawn by asking for each of its
// letters. The subtraction relies on 'A' to 'Z' being consecutive: 'A' gives 1, 'Z' gives 26, and
// the four signs follow on 27 to 30.
std::vector<Sequence> codeLetterSequences() {
    std::vector<Sequence> v;
    for (char c = 'A'; c <= 'Z'; ++c)
        v.push_back(still(std::string(1, c), c - 'A' + 1));
    for (const auto& s : stills({{"?", 27}, {"!", 28}, {"_", 29}, {"-", 30}}))
        v.push_back(s);
    return v;
}

// stageFile("scenes", 3) gives "cooked/scenes/3.png". The number is not padded and counts from 1.
std::string stageFile(const char* folder, int n) {
    return std::string("cooked/") + folder + "/" + std::to_string(n) + ".png";
}

// --- the table ---

struct Catalogue {
    // Must stay the first two members: the initialisers below append to these vectors, and members
    // are initialised in declaration order. The order of the entries in `files` is the order all()
    // hands out, so moving a picture or sound member moves its entry too.
    std::vector<Asset> files; // one per file: what the generator writes
    std::vector<Asset> views; // further sequence sets over a file of `files`

    using Index = size_t;
    // Returns a position, not a pointer, because a later push_back may move the elements.
    Index add(Asset a) {
        files.push_back(std::move(a));
        return files.size() - 1;
    }
    // A view lives in `views`; its index is offset so one lookup serves both.
    static constexpr Index kViewBase = 1u << 20;
    // The first view gets 1048576 (1 << 20), the second 1048577. The base may be a reference into
    // `files`, since only `views` grows here. The scheme holds as long as `files` has fewer than
    // kViewBase entries.
    Index addView(const Asset& base, std::vector<Sequence> seqs) {
        views.push_back(view(base, std::move(seqs)));
        return kViewBase + views.size() - 1;
    }
    // Subtracts the offset for a view, so 1048577 reads views[1], while a small index reads
    // `files` directly. There is no bounds check: only indices from add and addView belong here.
    const Asset& at(Index i) const { return i >= kViewBase ? views[i - kViewBase] : files[i]; }
    // Calls make with 1 to N, the numbering of files and roster, and stores the results from
    // position 0, so ids[0] belongs to number 1. The entries end up next to each other in `files`.
    template <size_t N, class F> std::array<Index, N> addEach(F make) {
        std::array<Index, N> ids{};
        for (size_t i = 0; i < N; ++i)
            ids[i] = add(make(static_cast<int>(i) + 1));
        return ids;
    }

    // Start-up and title.
    Index logo = add(sheet("cooked/ui/logosprite.png", 480, 330, 14, 1440, 1650,
                           {anim("effect",
                                 join({{1},
                                       repeat(2, 3),
                                       repeat(3, 3),
                                       repeat(4, 2),
                                       repeat(5, 2),
                                       {6, 7, 8, 9, 10},
                                       repeat(11, 2),
                                       repeat(12, 2),
                                       repeat(13, 3),
                                       repeat(14, 3),
                                       repeat(1, 53)}),
                                 4000, kOnce)}));
    Index titleBackground = add(sheet("cooked/cutscenes/raduvidercycle.png", 480, 320, 4, 960, 640,
                                      {still("start", 1), anim("play", {2, 3, 4}, 750, kEndless)}));
    Index titleLogo = add(sheet(
        "cooked/ui/splashani.png", 384, 111, 6, 384, 666,
        {anim("effect", join({repeat(1, 21), {2, 3, 4, 5, 6}, repeat(1, 70)}), 10000, kEndless)}));
    Index windowIcon = add(image("cooked/ui/windowicon.png", 64, 64));
    Index socialButton = add(sheet("cooked/ui/fblike.png", 64, 64, 4, 128, 128,
                                   {anim("effect", range(1, 4), 750, kEndless)}));
    Index musicToggle = add(
        sheet("cooked/ui/musictoggle.png", 64, 64, 2, 128, 64, stills({{"on", 1}, {"off", 2}})));
    Index menuLabels =
        add(sheet("cooked/ui/menuoptions.png", 264, 33, 40, 528, 660, menuLabelSequences()));

    // The one entry of this sheet in `files`; it has to be declared before the views that copy
    // from it. A press shows the pressed frame and then returns to the resting one, half of the
    // time each: 500 ms each for PrevPress.
    Index longButtonsTitle = add(longButtons({
        still("PrevStart", 1),
        anim("PrevPress", {3, 1}, 1000, kOnce),
        still("ShareStart", 2),
        anim("SharePress", {4, 2}, 500, kOnce),
    }));
    // Same names and frames as the title, but the press takes half as long.
    Index longButtonsIntro = addView(
        at(longButtonsTitle), {still("PrevStart", 1), anim("PrevPress", {3, 1}, 500, kOnce)});
    // The back arrow under the names "off" and "on", the words a switch would use.
    Index longButtonsEnding =
        addView(at(longButtonsTitle), {still("off", 1), anim("on", {3, 1}, 500, kOnce)});
    // Here Prev is the label on frame 5, not the arrow on frame 1 that the title and the
    // introduction call by the same name.
    Index longButtonsResults =
        addView(at(longButtonsTitle), {
                                          still("ShareStart", 2),
                                          still("NextStart", 6),
                                          still("PrevStart", 5),
                                          anim("SharePress", {4, 2}, 500, kOnce),
                                          anim("NextPress", {8, 6}, 500, kOnce),
                                          anim("PrevPress", {7, 5}, 500, kOnce),
                                      });
    // A different file with the same 2 x 4 layout, hence an entry of its own and not a view.
    Index roomCodeButtons = add(sheet("cooked/ui/longbuttonsv2.png", 136, 48, 8, 272, 192,
                                      {
                                          still("backStart", 1),
                                          anim("backPress", {3, 1}, 500, kOnce),
                                          still("delStart", 5),
                                          anim("delPress", {7, 5}, 500, kOnce),
                                          still("okStart", 6),
                                          anim("okPress", {8, 6}, 500, kOnce),
                                      }));

    // Duel interface sheets.
    Index begin = add(sheet("cooked/ui/begin.png", 300, 140, 7, 300, 980,
                            {anim("effect", {1, 2, 3, 4, 5, 6, 6, 6, 6, 6}, 1500, kOnce)}));
    // Ten steps of 150 ms end the banner above, with its frame 6 repeated five times to hold it
    // for 750 ms. The cards here use 13 of their 6 x 3 cells.
    Index cards = add(sheet("cooked/ui/cards.png", 78, 94, 13, 468, 282,
                            {anim("effect", range(1, 13), 1000, kEndless)}));
    Index combo = add(sheet("cooked/ui/combo.png", 244, 92, 8, 488, 368,
                            {anim("effect", range(1, 8), 1400, kOnce)}));
    Index defeat = add(sheet("cooked/ui/defeat.png", 180, 160, 10, 360, 800,
                             {anim("effect", range(1, 9), 1080, kOnce)}));
    Index victory = add(sheet("cooked/ui/victory.png", 180, 160, 10, 360, 800,
                              {anim("effect", range(1, 9), 1080, kOnce)}));
    Index donespell = add(sheet("cooked/ui/donespell.png", 408, 54, 3, 408, 162,
                                stills({{"normal", 1}, {"done", 2}, {"spell", 3}})));
    Index hpanimation = add(sheet("cooked/ui/hpanimation.png", 54, 126, 12, 216, 378,
                                  {anim("effect", range(1, 12), 1200, kOnce)}));
    // The time is 0 because the 25 frames are fill levels, from full to empty, rather than a
    // movement to be played.
    Index hphudreg = add(sheet("cooked/ui/hphudreg.png", 160, 44, 25, 640, 308,
                               {anim("effect", range(1, 25), 0, kOnce)}));
    Index hphudshld = add(sheet("cooked/ui/hphudshld.png", 160, 44, 25, 640, 308,
                                {anim("effect", range(1, 25), 0, kOnce)}));
    Index hudtextb = add(sheet("cooked/ui/hudtextb.png", 14, 24, 12, 168, 24, hudDigits()));
    Index hudtextw = add(sheet("cooked/ui/hudtextw.png", 14, 24, 12, 168, 24, hudDigits()));
    // Ten steps of 120 ms; frame 7 comes four times and so stays for the last 480 ms.
    Index spanimation = add(sheet("cooked/ui/spanimation.png", 75, 120, 7, 300, 240,
                                  {anim("effect", {1, 2, 3, 4, 5, 6, 7, 7, 7, 7}, 1200, kOnce)}));
    Index shldanimation = add(sheet("cooked/ui/shldanimation.png", 150, 138, 10, 600, 414,
                                    {anim("effect", range(1, 10), 1400, kOnce)}));
    // The first three levels are stills. The full bar flickers between frame 4 and frame 1, the
    // empty look, at 25 ms a step.
    Index spbars =
        add(sheet("cooked/ui/spbars.png", 158, 20, 4, 158, 80,
                  {still("0", 1), still("1", 2), still("2", 3), anim("3", {4, 1}, 50, kEndless)}));
    // The beat quickens with danger: 200 ms a step for "normal", 180 for "middle", 125 for
    // "critical", 100 for "arrest". "normal1" to "normal3" are one cycle shifted by a step, so
    // side by side they beat 200 ms apart. "continue" strings the stages together in 24 steps of
    // about 104 ms and ends on frame 10, the dead heart.
    Index heart = add(sheet("cooked/ui/heart.png", 64, 80, 12, 192, 320,
                            {
                                anim("normal", {1, 2, 3, 2, 2, 2}, 1200, kEndless),
                                anim("normalestart", {2, 2, 1, 2, 3, 2}, 1200, kEndless),
                                anim("middle", {4, 5, 6, 5, 5}, 900, kEndless),
                                anim("critical", {7, 8, 9, 8}, 500, kEndless),
                                anim("arrest", {7, 10, 9, 10}, 400, kEndless),
                                still("dead", 10),
                                anim("normal1", {2, 2, 1, 2, 3, 2}, 1200, kEndless),
                                anim("normal2", {2, 1, 2, 3, 2, 2}, 1200, kEndless),
                                anim("normal3", {1, 2, 3, 2, 2, 2}, 1200, kEndless),
                                anim("continue", {2, 2, 1, 2, 3,  2, 4,  5,  6,  5,  5,  7,
                                                  8, 9, 8, 7, 10, 9, 10, 10, 10, 10, 10, 10},
                                     2500, kOnce),
                            }));
    // Five rows of eleven frames, one per kind of number; rows start at 1, 12, 23, 34 and 45. This
    // entry names the first row and is the base of the four views.
    Index combatTextScore =
        add(sheet("cooked/ui/combattext.png", 36, 52, 55, 396, 260, zeroFirstDigits(1, "s")));
    Index combatTextDamage = addView(at(combatTextScore), zeroFirstDigits(12, "s"));
    Index combatTextShield = addView(at(combatTextScore), zeroFirstDigits(23, "s"));
    // The fourth row starts at 34, so "1" is 34 + 1 = 35 and the sign is 34 + 10 = 44. The other
    // digits are not named, so this view can show no amount but 1.
    Index combatTextSpellPoints = addView(at(combatTextScore), stills({{"1", 35}, {"s", 44}}));
    Index combatTextHealth = addView(at(combatTextScore), zeroFirstDigits(45, "s"));
    Index timernums = add(sheet("cooked/ui/timernums.png", 36, 50, 12, 216, 100, oneFirstDigits()));
    Index explosion = add(image("cooked/ui/explosionbg.png", 150, 120));
    Index finalBattle = add(image("cooked/ui/finalbattle.png", 400, 130));
    // Frames 1 to 12 play once, then 5 to 8 five more times: 12 + 5 * 4 = 32 steps of about 156 ms
    // before the whole loop restarts.
    Index pvpthink = add(sheet(
        "cooked/ui/pvpthink.png", 52, 38, 12, 208, 114,
        {anim("effect",
              join({range(1, 12), range(5, 8), range(5, 8), range(5, 8), range(5, 8), range(5, 8)}),
              5000, kEndless)}));

    std::array<Index, 6> stagePictures =
        addEach<6>([](int n) { return screen(stageFile("scenes", n)); });

    // Per-character sheets.
    std::array<Index, kCharacters> figures =
        addEach<kCharacters>([](int n) { return figureSheet(characterFolder(n) + "/sprite.png"); });
    std::array<Index, kCharacters> opponentFigures =
        addEach<kCharacters>([](int n) { return figureSheet(characterFolder(n) + "/pvp.png"); });
    std::array<Index, kCharacters> spellEffects = addEach<kCharacters>([](int n) {
        const CharacterArt& c = artOf(n);
        return sheet(characterFolder(n) + "/spell.png", c.splw, c.splh, kSpellFrames, c.splcw,
                     c.splch, {anim("effect", join({range(1, 12), {12}}), 1950, kOnce)});
    });
    std::array<Index, kCharacters> attackEffects = addEach<kCharacters>([](int n) {
        const CharacterArt& c = artOf(n);
        return sheet(std::string("cooked/ui/dmg") + c.name + ".png", c.dmgw, c.dmgh, kAttackFrames,
                     c.dmgcw, c.dmgch, {anim("effect", join({range(1, 9), {9}}), 1200, kOnce)});
    });

    // Menus, story, ending.
    std::array<Index, 10> characterSelectPages =
        addEach<10>([](int n) { return screen(stageFile("characterselect", n)); });
    std::array<Index, 6> stageSelectPages =
        addEach<6>([](int n) { return screen(stageFile("stageselect", n)); });
    std::array<Index, 6> loadingPictures =
        addEach<6>([](int n) { return screen(stageFile("loadingscreens", n)); });

    Index introTavern = add(screen("cooked/cutscenes/tavern.png"));
    Index introVoid = add(screen("cooked/cutscenes/void.png"));
    Index introSpirit = add(screen("cooked/cutscenes/spirit.png"));
    Index introCustos = add(screen("cooked/cutscenes/custosport.png"));
    // 'a' + n - 1 is an int, and the cast turns it back into a character so that a letter is
    // appended: 1 gives "dialoga.png", 4 gives "dialogd.png".
    std::array<Index, 4> dialogues = addEach<4>([](int n) {
        return screen(std::string("cooked/cutscenes/dialog") + static_cast<char>('a' + n - 1) +
                      ".png");
    });
    Index continuePicture = add(screen("cooked/cutscenes/continue.png"));
    Index gameOverPicture = add(screen("cooked/cutscenes/gameover.png"));
    Index endingFront = add(screen("cooked/cutscenes/voidenda.png"));
    Index endingBack = add(screen("cooked/cutscenes/voidendb.png"));
    // Six frames over 6000 ms, one second each, played a single time.
    Index eclipse = add(sheet("cooked/cutscenes/eclipsesprite.png", 138, 75, 6, 276, 225,
                              {anim("event", range(1, 6), 6000, kOnce)}));
    Index endingFigures = add(
        sheet("cooked/cutscenes/endingchars.png", 102, 150, 40, 816, 750, endingFigureSequences()));
    // Tall enough to scroll from below the stage to above it (centre 820 to -820).
    Index credits = add(image("cooked/cutscenes/credits.png", 440, 1000));

    // Results and statistics.
    Index smallDigitsWhite =
        add(sheet("cooked/ui/ratingscorenums.png", 18, 26, 55, 198, 130, zeroFirstDigits(1, "b")));
    // One colour per row of eleven, so the starts step by 11: 12, 23, 34, 45.
    Index smallDigitsRed = addView(at(smallDigitsWhite), zeroFirstDigits(12, "b"));
    Index smallDigitsBlue = addView(at(smallDigitsWhite), zeroFirstDigits(23, "b"));
    Index smallDigitsYellow = addView(at(smallDigitsWhite), zeroFirstDigits(34, "b"));
    Index smallDigitsGreen = addView(at(smallDigitsWhite), zeroFirstDigits(45, "b"));
    Index largeDigits =
        add(sheet("cooked/ui/ratingnums.png", 36, 50, 12, 216, 100, oneFirstDigits()));
    Index rankNumbers = add(sheet("cooked/ui/ranknums.png", 50, 50, 8, 400, 50, numbered(8)));
    // The captions are not in order of difficulty on the sheet: "1" is the third row, "2" the
    // first, "3" the second. Rows 4 and 5 belong to the window captions below.
    Index difficultyCaptions = add(sheet("cooked/ui/ranksubtext.png", 160, 50, 5, 160, 250,
                                         stills({{"1", 3}, {"2", 1}, {"3", 2}})));
    Index windowCaptions = addView(at(difficultyCaptions), stills({{"1", 5}, {"2", 4}}));
    Index medals = add(sheet("cooked/ui/medals.png", 108, 107, 40, 864, 535, numbered(40)));
    Index onlineStatMedals =
        add(sheet("cooked/ui/pvpstatmedals.png", 108, 107, 8, 864, 107, numbered(8, true)));
    // The sequence names are the mode texts themselves, with capitals and spaces, so a lookup must
    // spell them exactly so.
    Index modeLabels = add(sheet(
        "cooked/ui/reclable.png", 112, 22, 4, 112, 88,
        stills({{"Story", 1}, {"Single Battle", 2}, {"Matchmaking", 3}, {"Direct Link", 4}})));
    Index outcomeBanner =
        add(sheet("cooked/ui/vdpvp.png", 188, 48, 2, 188, 96, stills({{"V", 1}, {"D", 2}})));
    Index watermark = add(image("cooked/ui/watermark.png", 150, 40));
    Index singleBattleResults = add(screen("cooked/ratings/singlebattle.png"));
    Index storyProgressResults = add(screen("cooked/ratings/smprogress.png"));
    Index storyFinalResults = add(screen("cooked/ratings/smfinal.png"));
    Index singleStats = add(screen("cooked/ratings/spstats.png"));
    Index onlineStats = add(screen("cooked/ratings/mpstats.png"));
    Index onlineResults = add(screen("cooked/ratings/twoplayer.png"));

    // Online.
    Index lobbyBackground = add(screen("cooked/cutscenes/tavernrumble.png"));
    Index roomCodeBackground = add(screen("cooked/cutscenes/taverncode.png"));
    Index darkDigits = add(sheet("cooked/ui/darknums.png", 36, 50, 12, 216, 100, oneFirstDigits()));
    Index keypad =
        add(sheet("cooked/ui/keypad.png", 42, 37, 2, 84, 37, stills({{"on", 1}, {"off", 2}})));
    Index keypadOverlay = add(screen("cooked/ui/keypadol.png"));
    Index codeLetters =
        add(sheet("cooked/ui/xxxtext.png", 40, 44, 30, 400, 132, codeLetterSequences()));

    // Sounds: interface, effects, story, music.
    Index uiOk = add(sound("ui-ok.wav"));
    Index uiError = add(sound("ui-error.wav"));
    Index uiCardDeal = add(sound("ui-carddeal.wav"));
    Index uiSpell = add(sound("ui-spell.wav"));
    Index uiCardSel = add(sound("ui-cardsel.wav"));
    Index uiCardDesel = add(sound("ui-carddesel.wav"));
    Index uiFinalHit = add(sound("ui-finalhit.wav"));
    Index uiLowHp = add(sound("ui-lowhp.wav"));
    Index uiVictory = add(sound("ui-victory.wav"));
    Index uiDefeat = add(sound("ui-defeat.wav"));
    Index uiBegin = add(sound("ui-begin.wav"));
    Index uiMenuFwd = add(sound("ui-menufwd.wav"));
    Index uiMenuBack = add(sound("ui-menuback.wav"));
    Index uiMenuSel = add(sound("ui-menusel.wav"));
    Index uiStatCount = add(sound("ui-statcount.wav"));
    Index uiRankUp = add(sound("ui-rankup.wav"));
    Index effectShield = add(sound("effect-shield.wav"));
    Index effectHeal = add(sound("effect-heal.wav"));
    Index effectSp = add(sound("effect-sp.wav"));
    Index effectCombo = add(sound("effect-combo.wav"));
    Index effectShieldEnemy = add(sound("effect-shield-e.wav"));
    Index effectHealEnemy = add(sound("effect-heal-e.wav"));
    Index effectSpEnemy = add(sound("effect-sp-e.wav"));
    Index effectComboEnemy = add(sound("effect-combo-e.wav"));
    Index effectDie = add(sound("effect-die.wav"));
    Index effectHitLow = add(sound("effect-hitlow.wav"));
    Index effectHitMed = add(sound("effect-hitmed.wav"));
    Index effectHitHigh = add(sound("effect-hithigh.wav"));
    std::array<Index, kCharacters> spellSounds =
        addEach<kCharacters>([](int n) { return sound(artOf(n).spellSound); });
    std::array<Index, kCharacters> attackSounds =
        addEach<kCharacters>([](int n) { return sound(artOf(n).attackSound); });
    Index mpConnect = add(sound("mpconnect.wav"));
    std::array<Index, 6> stageMusic =
        addEach<6>([](int n) { return sound("BGM0" + std::to_string(n) + ".wav"); });
    Index titleTrack = add(sound("titletrack.wav"));
    Index tavernBookLoop = add(sound("tavernbookloop.wav"));
    Index storyBegin = add(sound("cs-storybegin.wav"));
    Index storyEndA = add(sound("cs-storyenda.wav"));
    Index storyEndB = add(sound("cs-storyendb.wav"));

    // Built last, once every entry is in place.
    std::vector<const Asset*> uses = collectUses();
    // The keys are views of the path strings held in `files`, so no text is copied and they stay
    // valid only while those Assets stay put. A new entry has to be declared above `uses`; added
    // below, it would be missing from both and could leave their pointers dangling.
    std::unordered_map<std::string_view, const Asset*> byPath = indexByPath();

    // Takes addresses of vector elements, which is sound only once both vectors have their final
    // size. Files come first, then the views, each in the order they were added.
    std::vector<const Asset*> collectUses() const {
        std::vector<const Asset*> v;
        for (const auto& f : files)
            v.push_back(&f);
        for (const auto& w : views)
            v.push_back(&w);
        return v;
    }
    // Views are left out because they share the path of their file; the path leads to the file
    // entry and its own sequences. Should two files carry the same path, emplace keeps the first.
    std::unordered_map<std::string_view, const Asset*> indexByPath() const {
        std::unordered_map<std::string_view, const Asset*> m;
        for (const auto& f : files)
            m.emplace(f.path, &f);
        return m;
    }
};

// Gives the engine a lookup by path without showing it the table. It holds a reference, so the
// Catalogue must outlive it.
class CatalogueRegistry final : public AssetRegistry {
  public:
    explicit CatalogueRegistry(const Catalogue& c) : c_(c) {}
    const Asset* find(std::string_view path) const override {
        // An unknown path yields a null pointer, which the caller has to check. The match is
        // exact: pictures need their "cooked/" prefix, sounds the bare name.
        auto it = c_.byPath.find(path);
        return it == c_.byPath.end() ? nullptr : it->second;
    }

  private:
    const Catalogue& c_;
};

// Built once, never changed afterwards: every caller reads the same constant table.
const Catalogue& cat() {
    // A local static is built on first use, and the language makes that happen once even if
    // threads race for it. Hand it on by reference only: the pointers in a copy would still lead
    // into this object.
    static const Catalogue c;
    return c;
}

// Clamps first and subtracts after, so the position is always inside the array: with nine entries,
// 0 and -3 give the first and 12 the ninth. N comes from the array, so each list has its own upper
// limit.
template <size_t N> const Asset& pick(const std::array<Catalogue::Index, N>& ids, int n) {
    return cat().at(ids[static_cast<size_t>(std::clamp(n, 1, static_cast<int>(N)) - 1)]);
}

} // namespace

const std::vector<Asset>& all() {
    return cat().files;
}
const std::vector<const Asset*>& everyUse() {
    return cat().uses;
}
const AssetRegistry& registry() {
    static const CatalogueRegistry r(cat());
    return r;
}
std::vector<std::string> missingFrom(const std::string& resources,
                                     const std::vector<const Asset*>& entries) {
    std::vector<std::string> missing;
    std::error_code ec;
    for (const Asset* a : entries)
        if (!std::filesystem::is_regular_file(std::filesystem::path(resources) / resourceFile(*a),
                                              ec))
            missing.push_back(resourceFile(*a));
    return missing;
}
std::vector<std::string> missingFrom(const std::string& resources) {
    std::vector<const Asset*> entries;
    for (const Asset& a : all())
        entries.push_back(&a);
    return missingFrom(resources, entries);
}

const std::vector<const Asset*>& logoScreen() {
    static const std::vector<const Asset*> files = {&logo(), &windowIcon()};
    return files;
}
const std::vector<const Asset*>& titleScreen() {
    static const std::vector<const Asset*> files = {
        &titleBackground(), &titleLogo(),        &socialButton(), &musicToggle(),
        &menuLabels(),      &longButtonsTitle(), &sounds::uiOk(), &sounds::titleTrack()};
    return files;
}

// One line per accessor: the name a screen uses and the table entry behind it.
#define TOV_ENTRY(fn, member)                                                                      \
    const Asset& fn() {                                                                            \
        return cat().at(cat().member);                                                             \
    }
#define TOV_NUMBERED(fn, member)                                                                   \
    const Asset& fn(int n) {                                                                       \
        return pick(cat().member, n);                                                              \
    }

TOV_ENTRY(logo, logo)
TOV_ENTRY(titleBackground, titleBackground)
TOV_ENTRY(titleLogo, titleLogo)
TOV_ENTRY(socialButton, socialButton)
TOV_ENTRY(windowIcon, windowIcon)
TOV_ENTRY(musicToggle, musicToggle)
TOV_ENTRY(menuLabels, menuLabels)
TOV_ENTRY(longButtonsTitle, longButtonsTitle)
TOV_ENTRY(longButtonsIntro, longButtonsIntro)
TOV_ENTRY(longButtonsEnding, longButtonsEnding)
TOV_ENTRY(longButtonsResults, longButtonsResults)
TOV_ENTRY(roomCodeButtons, roomCodeButtons)

TOV_ENTRY(cards, cards)
TOV_ENTRY(beginBanner, begin)
TOV_ENTRY(comboBanner, combo)
TOV_ENTRY(victoryBanner, victory)
TOV_ENTRY(defeatBanner, defeat)
TOV_ENTRY(controlBar, donespell)
TOV_ENTRY(healEffect, hpanimation)
TOV_ENTRY(shieldEffect, shldanimation)
TOV_ENTRY(spellPointEffect, spanimation)
TOV_ENTRY(healthFrame, hphudreg)
TOV_ENTRY(healthFrameShielded, hphudshld)
TOV_ENTRY(healthDigits, hudtextw)
TOV_ENTRY(shieldDigits, hudtextb)
TOV_ENTRY(spellPointBar, spbars)
TOV_ENTRY(heart, heart)
TOV_ENTRY(timerDigits, timernums)
TOV_ENTRY(explosion, explosion)
TOV_ENTRY(finalBattle, finalBattle)
TOV_ENTRY(thinkIndicator, pvpthink)

const Asset& combatText(CombatText kind) {
    const Catalogue& c = cat();
    // Health leaves the switch and is returned below, so every path returns an entry, and a value
    // outside the enum gets the health row too. With no default label, a compiler can warn when a
    // new kind has no case.
    switch (kind) {
    case CombatText::Score:
        return c.at(c.combatTextScore);
    case CombatText::Damage:
        return c.at(c.combatTextDamage);
    case CombatText::Shield:
        return c.at(c.combatTextShield);
    case CombatText::SpellPoints:
        return c.at(c.combatTextSpellPoints);
    case CombatText::Health:
        break;
    }
    return c.at(c.combatTextHealth);
}

// The upper limit follows the array: stagePicture(7) gives stage 6, figure(12) character 9,
// characterSelectPage(12) page 10 and dialogue(0) the first panel.
TOV_NUMBERED(stagePicture, stagePictures)
TOV_NUMBERED(figure, figures)
TOV_NUMBERED(opponentFigure, opponentFigures)
TOV_NUMBERED(spellEffect, spellEffects)
TOV_NUMBERED(attackEffect, attackEffects)

const char* characterName(int character) {
    return artOf(character).name;
}
const EffectPlacement& spellPlacement(int character) {
    return artOf(character).spell;
}
const EffectPlacement& attackPlacement(int character) {
    return artOf(character).attack;
}

const char* figureSequence(rules::FigureCue cue, int character) {
    using rules::FigureCue;
    switch (cue) {
    case FigureCue::Idle:
        return "idle";
    case FigureCue::Casting:
        return "casting";
    case FigureCue::Cast:
        return "cast";
    case FigureCue::SpellCast:
        return character == 7 ? "hezrii" : "spcast";
    case FigureCue::Heal:
        return "hp";
    case FigureCue::Shield:
        return "shld";
    case FigureCue::SpellPoint:
        return "sp";
    case FigureCue::Hit:
        return "hit";
    case FigureCue::HitDefeat:
        return "hitdefeat";
    case FigureCue::Defeat:
        break;
    }
    return "defeat";
}

const Asset& effect(rules::EffectCue cue, int character) {
    using rules::EffectCue;
    switch (cue) {
    case EffectCue::Heal:
        return healEffect();
    case EffectCue::Shield:
        return shieldEffect();
    case EffectCue::SpellPoint:
        return spellPointEffect();
    case EffectCue::Spell:
        return spellEffect(character);
    case EffectCue::Attack:
        break;
    }
    return attackEffect(character);
}

TOV_NUMBERED(characterSelectPage, characterSelectPages)
TOV_NUMBERED(stageSelectPage, stageSelectPages)
TOV_NUMBERED(loadingPicture, loadingPictures)
TOV_ENTRY(introTavern, introTavern)
TOV_ENTRY(introVoid, introVoid)
TOV_ENTRY(introSpirit, introSpirit)
TOV_ENTRY(introCustos, introCustos)
TOV_NUMBERED(dialogue, dialogues)
TOV_ENTRY(continuePicture, continuePicture)
TOV_ENTRY(gameOverPicture, gameOverPicture)
TOV_ENTRY(endingFront, endingFront)
TOV_ENTRY(endingBack, endingBack)
TOV_ENTRY(eclipse, eclipse)
TOV_ENTRY(endingFigures, endingFigures)
TOV_ENTRY(credits, credits)

const Asset& smallDigits(DigitColour colour) {
    const Catalogue& c = cat();
    // Same shape as combatText: Green is the one that falls out of the switch, and it also answers
    // for a value outside the enum.
    switch (colour) {
    case DigitColour::White:
        return c.at(c.smallDigitsWhite);
    case DigitColour::Red:
        return c.at(c.smallDigitsRed);
    case DigitColour::Blue:
        return c.at(c.smallDigitsBlue);
    case DigitColour::Yellow:
        return c.at(c.smallDigitsYellow);
    case DigitColour::Green:
        break;
    }
    return c.at(c.smallDigitsGreen);
}

// largeDigits here, darkDigits and timerDigits are three files with one layout and one set of
// names, so code that draws digits can take any of them.
TOV_ENTRY(largeDigits, largeDigits)
TOV_ENTRY(rankNumbers, rankNumbers)
TOV_ENTRY(difficultyCaptions, difficultyCaptions)
TOV_ENTRY(windowCaptions, windowCaptions)
TOV_ENTRY(medals, medals)
TOV_ENTRY(onlineStatMedals, onlineStatMedals)
TOV_ENTRY(modeLabels, modeLabels)
TOV_ENTRY(outcomeBanner, outcomeBanner)
TOV_ENTRY(watermark, watermark)
TOV_ENTRY(singleBattleResultsBackground, singleBattleResults)
TOV_ENTRY(storyProgressResultsBackground, storyProgressResults)
TOV_ENTRY(storyFinalResultsBackground, storyFinalResults)
TOV_ENTRY(singleStatsBackground, singleStats)
TOV_ENTRY(onlineStatsBackground, onlineStats)
TOV_ENTRY(onlineResultsBackground, onlineResults)

TOV_ENTRY(lobbyBackground, lobbyBackground)
TOV_ENTRY(roomCodeBackground, roomCodeBackground)
TOV_ENTRY(darkDigits, darkDigits)
TOV_ENTRY(keypad, keypad)
TOV_ENTRY(keypadOverlay, keypadOverlay)
TOV_ENTRY(codeLetters, codeLetters)

namespace sounds {
TOV_ENTRY(uiOk, uiOk)
TOV_ENTRY(uiError, uiError)
TOV_ENTRY(uiCardDeal, uiCardDeal)
TOV_ENTRY(uiSpell, uiSpell)
TOV_ENTRY(uiCardSel, uiCardSel)
TOV_ENTRY(uiCardDesel, uiCardDesel)
TOV_ENTRY(uiFinalHit, uiFinalHit)
TOV_ENTRY(uiLowHp, uiLowHp)
TOV_ENTRY(uiVictory, uiVictory)
TOV_ENTRY(uiDefeat, uiDefeat)
TOV_ENTRY(uiBegin, uiBegin)
TOV_ENTRY(uiMenuFwd, uiMenuFwd)
TOV_ENTRY(uiMenuBack, uiMenuBack)
TOV_ENTRY(uiMenuSel, uiMenuSel)
TOV_ENTRY(uiStatCount, uiStatCount)
TOV_ENTRY(uiRankUp, uiRankUp)
TOV_ENTRY(effectShield, effectShield)
TOV_ENTRY(effectHeal, effectHeal)
TOV_ENTRY(effectSp, effectSp)
TOV_ENTRY(effectCombo, effectCombo)
TOV_ENTRY(effectShieldEnemy, effectShieldEnemy)
TOV_ENTRY(effectHealEnemy, effectHealEnemy)
TOV_ENTRY(effectSpEnemy, effectSpEnemy)
TOV_ENTRY(effectComboEnemy, effectComboEnemy)
TOV_ENTRY(effectDie, effectDie)
TOV_ENTRY(effectHitLow, effectHitLow)
TOV_ENTRY(effectHitMed, effectHitMed)
TOV_ENTRY(effectHitHigh, effectHitHigh)
TOV_NUMBERED(spellSound, spellSounds)
TOV_NUMBERED(attackSound, attackSounds)

const Asset& cue(rules::SoundCue cue, rules::Side side, int character) {
    using rules::SoundCue;
    const bool player = side == rules::Side::Player;
    switch (cue) {
    case SoundCue::Heal:
        return player ? effectHeal() : effectHealEnemy();
    case SoundCue::Shield:
        return player ? effectShield() : effectShieldEnemy();
    case SoundCue::SpellPoint:
        return player ? effectSp() : effectSpEnemy();
    case SoundCue::Combo:
        return player ? effectCombo() : effectComboEnemy();
    case SoundCue::Attack:
        return attackSound(character);
    case SoundCue::Spell:
        return spellSound(character);
    case SoundCue::HitLow:
        return effectHitLow();
    case SoundCue::HitMedium:
        return effectHitMed();
    case SoundCue::HitHigh:
        return effectHitHigh();
    case SoundCue::FinalHit:
        return uiFinalHit();
    case SoundCue::Dying:
        break;
    }
    return effectDie();
}
TOV_ENTRY(mpConnect, mpConnect)
TOV_NUMBERED(stageMusic, stageMusic)
TOV_ENTRY(titleTrack, titleTrack)
TOV_ENTRY(tavernBookLoop, tavernBookLoop)
TOV_ENTRY(storyBegin, storyBegin)
TOV_ENTRY(storyEndA, storyEndA)
TOV_ENTRY(storyEndB, storyEndB)
} // namespace sounds

#undef TOV_ENTRY
#undef TOV_NUMBERED

} // namespace tov::assets
