#include "app/catalogue/catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tov::assets {
namespace {

// The length test must come first: the sizes are unsigned, so the subtraction would wrap round for
// a string shorter than the tail.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Sounds and plain images must carry no sequences; what is left is treated as a sheet and must
// have at least one. The size checks are ASSERTs because the frame sizes are used as divisors
// below.
TEST(Catalogue, SheetsAreWholeFramesAndEverySequenceStaysOnTheSheet) {
    for (const Asset* a : everyUse()) {
        SCOPED_TRACE(a->path);
        if (a->kind == AssetKind::Sound) {
            EXPECT_TRUE(a->sequences.empty());
            continue;
        }
        ASSERT_GT(a->width, 0);
        ASSERT_GT(a->height, 0);
        if (a->kind == AssetKind::Image) {
            EXPECT_TRUE(a->sequences.empty());
            continue;
        }
        ASSERT_GT(a->frameW, 0);
        ASSERT_GT(a->frameH, 0);
        EXPECT_EQ(a->width % a->frameW, 0);
        EXPECT_EQ(a->height % a->frameH, 0);
        // Cells are counted from the geometry and compared with the declared frame count. The last
        // row may be partly empty but not wholly: with 4 columns and 10 frames, 3 rows give 12
        // cells and 2 spare, which passes, while 4 rows give 16 and 6 spare, which fails.
        const int cols = a->width / a->frameW, cells = cols * (a->height / a->frameH);
        EXPECT_GE(cells, a->frameCount);
        EXPECT_LT(cells - a->frameCount, cols) << "a whole row of the sheet is unused";
        EXPECT_FALSE(a->sequences.empty());
        // A fresh set for each sheet: a name must be unique within its sheet, yet "effect" can
        // appear on many sheets.
        std::set<std::string> names;
        for (const auto& s : a->sequences) {
            SCOPED_TRACE(s.name);
            EXPECT_TRUE(names.insert(s.name).second) << "sequence name used twice";
            ASSERT_FALSE(s.frames.empty());
            // Frames count from 1, so 0 is out of range and frameCount itself is in.
            for (int f : s.frames) {
                EXPECT_GE(f, 1);
                EXPECT_LE(f, a->frameCount);
            }
            // Zero is valid for both values; still sequences such as "PrevStart" in the table
            // below use 0 and 0.
            EXPECT_GE(s.timeMs, 0);
            EXPECT_GE(s.loops, 0);
        }
    }
}

// The registry must hand back the very entry in all(), not an equal copy, so addresses are
// compared. This also needs all() to return storage that stays put between calls.
TEST(Catalogue, EachFileOnceAndEveryViewSharesItsFilesGeometry) {
    std::set<std::string> paths;
    for (const auto& a : all()) {
        EXPECT_TRUE(paths.insert(a.path).second) << a.path << " listed twice";
        EXPECT_EQ(registry().find(a.path), &a) << a.path;
    }
    // A view may differ from its file's entry in sequences, which are not compared here, but kind
    // and geometry must agree because both describe the same picture.
    for (const Asset* v : everyUse()) {
        const Asset* file = registry().find(v->path);
        ASSERT_NE(file, nullptr) << v->path;
        EXPECT_EQ(file->kind, v->kind);
        EXPECT_EQ(file->width, v->width);
        EXPECT_EQ(file->height, v->height);
        EXPECT_EQ(file->frameW, v->frameW);
        EXPECT_EQ(file->frameH, v->frameH);
        EXPECT_EQ(file->frameCount, v->frameCount);
    }
    // An unknown path and an empty one both give null rather than a default entry.
    EXPECT_EQ(registry().find("cooked/ui/nothing.png"), nullptr);
    EXPECT_EQ(registry().find(""), nullptr);
}

TEST(Catalogue, PicturesLiveUnderCookedAndSoundsBesideIt) {
    for (const auto& a : all()) {
        SCOPED_TRACE(a.path);
        if (a.kind == AssetKind::Sound) {
            EXPECT_TRUE(endsWith(a.path, ".wav"));
            // No slash at all: sounds sit directly in the resource folder.
            EXPECT_EQ(a.path.find('/'), std::string::npos);
        } else {
            // Searching backwards from position 0 can only match at the very start, so this is a
            // "starts with" test.
            EXPECT_EQ(a.path.rfind("cooked/", 0), 0u);
            EXPECT_TRUE(endsWith(a.path, ".png"));
        }
    }
}

// Comparing addresses proves that an index out of range gives the nearest valid entry itself: 0
// becomes 1, 42 becomes 9, and -3 becomes 1. Page 10 is in range, so it is checked by its path
// before 11 is shown to fall back to it.
TEST(Catalogue, NumberedAccessorsClampOutOfRangeIndexes) {
    EXPECT_EQ(&figure(0), &figure(1));
    EXPECT_EQ(&figure(42), &figure(9));
    EXPECT_EQ(&stagePicture(-3), &stagePicture(1));
    EXPECT_EQ(&stagePicture(7), &stagePicture(6));
    EXPECT_EQ(characterSelectPage(10).path, "cooked/characterselect/10.png");
    EXPECT_EQ(&characterSelectPage(11), &characterSelectPage(10));
    EXPECT_EQ(sounds::stageMusic(3).path, "BGM03.wav");
    // Dialogue sheets are numbered in code but lettered on disk, so 4 leads to "d".
    EXPECT_EQ(dialogue(4).path, "cooked/cutscenes/dialogd.png");
}

// One expected row. The sheet is stored as a plain function pointer and called inside the loop, so
// only accessors without parameters fit; those that take a number or colour are tested separately.
struct SequenceCase {
    const Asset& (*sheet)();
    const char* name;
    std::vector<int> frames;
    int timeMs;
    int loops;
};

// Sequences whose frames, time or loops are easy to get wrong, one row each.
TEST(Catalogue, NamedSequencesHaveTheirFramesTimesAndLoops) {
    // Names do not always follow frame order, which is why the rows spell it out. Zero is frame 10
    // on timerDigits but frame 1 on healthDigits, and onlineStatMedals runs backwards, "1" on
    // frame 8 and "8" on frame 1. Press sequences of two frames end on the resting frame:
    // "PrevPress" on longButtonsResults is {7, 5}, and "PrevStart" holds 5.
    const SequenceCase cases[] = {
        {longButtonsTitle, "PrevPress", {3, 1}, 1000, 1},
        {longButtonsTitle, "SharePress", {4, 2}, 500, 1},
        {longButtonsResults, "PrevStart", {5}, 0, 0},
        {longButtonsResults, "PrevPress", {7, 5}, 500, 1},
        {longButtonsResults, "NextPress", {8, 6}, 500, 1},
        {longButtonsIntro, "PrevPress", {3, 1}, 500, 1},
        {longButtonsEnding, "on", {3, 1}, 500, 1},
        {longButtonsEnding, "off", {1}, 0, 0},
        {roomCodeButtons, "okPress", {8, 6}, 500, 1},
        {roomCodeButtons, "delStart", {5}, 0, 0},
        {menuLabels, "select", {18}, 0, 0},
        {menuLabels, "hselect", {17}, 0, 0},
        {menuLabels, "hhost", {37}, 0, 0},
        {menuLabels, "1playermenu", {2}, 0, 0},
        {menuLabels, "blank", {40}, 0, 0},
        {heart, "arrest", {7, 10, 9, 10}, 400, 0},
        {heart, "normal2", {2, 1, 2, 3, 2, 2}, 1200, 0},
        {heart, "dead", {10}, 0, 0},
        {spellPointBar, "3", {4, 1}, 50, 0},
        {titleBackground, "play", {2, 3, 4}, 750, 0},
        {endingFigures, "5b", {19, 20}, 625, 0},
        {endingFigures, "9a", {33, 34}, 750, 0},
        {endingFigures, "5", {19, 20}, 625, 0},
        {endingFigures, "10", {37, 38}, 750, 0},
        {timerDigits, "0", {10}, 0, 0},
        {timerDigits, "b", {11}, 0, 0},
        {healthDigits, "0", {1}, 0, 0},
        {healthDigits, "/", {11}, 0, 0},
        {shieldDigits, "b", {12}, 0, 0},
        {difficultyCaptions, "1", {3}, 0, 0},
        {windowCaptions, "1", {5}, 0, 0},
        {windowCaptions, "2", {4}, 0, 0},
        {onlineStatMedals, "1", {8}, 0, 0},
        {onlineStatMedals, "8", {1}, 0, 0},
        {codeLetters, "_", {29}, 0, 0},
        {codeLetters, "Z", {26}, 0, 0},
        {controlBar, "spell", {3}, 0, 0},
        {eclipse, "event", {1, 2, 3, 4, 5, 6}, 6000, 1},
        {beginBanner, "effect", {1, 2, 3, 4, 5, 6, 6, 6, 6, 6}, 1500, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet().path + " " + c.name);
        const Sequence* s = c.sheet().sequence(c.name);
        // Stops before the pointer is used; the trace above names the sheet and sequence that was
        // not found.
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->frames, c.frames);
        EXPECT_EQ(s->timeMs, c.timeMs);
        EXPECT_EQ(s->loops, c.loops);
    }
    // A lookup by an unknown name gives null. "blank" exists but has no twin with an "h" in front,
    // unlike "select", which has "hselect".
    EXPECT_EQ(menuLabels().sequence("hblank"), nullptr);
}

// These sheets hold 11 glyphs a row: the ten digits, then "b" or "s". The frame is 11 times the
// row, counted from 0, plus the glyph's place in the row, plus 1. Blue is row 2, so its "9" is 22
// + 9 + 1 = 32; yellow is row 3, so its "b" is 33 + 10 + 1 = 44.
TEST(Catalogue, DigitViewsPickTheirOwnRowOfTheSheet) {
    struct Row {
        // A reference to the catalogue's own entry, so building the table copies no asset.
        const Asset& sheet;
        const char* glyph;
        int frame;
    };
    const Row rows[] = {
        {smallDigits(DigitColour::White), "0", 1},
        {smallDigits(DigitColour::Red), "0", 12},
        {smallDigits(DigitColour::Blue), "9", 32},
        {smallDigits(DigitColour::Yellow), "b", 44},
        {smallDigits(DigitColour::Green), "5", 50},
        {combatText(CombatText::Score), "s", 11},
        {combatText(CombatText::Damage), "0", 12},
        {combatText(CombatText::Damage), "s", 22},
        {combatText(CombatText::Shield), "9", 32},
        {combatText(CombatText::SpellPoints), "1", 35},
        {combatText(CombatText::SpellPoints), "s", 44},
        {combatText(CombatText::Health), "s", 55},
    };
    for (const auto& r : rows) {
        // A glyph alone would be ambiguous in a failure message, because "0" and "s" occur in
        // several rows; the expected frame tells them apart.
        SCOPED_TRACE(std::string(r.glyph) + " expected on frame " + std::to_string(r.frame));
        const Sequence* s = r.sheet.sequence(r.glyph);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->frames, std::vector<int>{r.frame});
    }
}

// These sequences are too long to list in full, so their length and a few telling steps are
// checked. Lengths come first as ASSERTs where later lines index deep into the list, since a
// shorter list would be read past its end.
TEST(Catalogue, LongAnimationsHaveTheirFullStepCounts) {
    const Sequence* logoSeq = logo().sequence("effect");
    ASSERT_NE(logoSeq, nullptr);
    ASSERT_EQ(logoSeq->frames.size(), 79u);
    // The same 4000 ms that the start-up tests wait before the title is created, so a change here
    // affects them too.
    EXPECT_EQ(logoSeq->timeMs, 4000);
    EXPECT_EQ(std::vector<int>(logoSeq->frames.begin(), logoSeq->frames.begin() + 8),
              (std::vector<int>{1, 2, 2, 2, 3, 3, 3, 4}));
    EXPECT_EQ(logoSeq->frames[25], 14); // the visible part ends at step 26
    // After 26 visible steps the other 53 of the 79 must all be frame 1; counting them catches a
    // stray frame anywhere in the tail.
    EXPECT_EQ(std::count(logoSeq->frames.begin() + 26, logoSeq->frames.end(), 1), 53);

    const Sequence* splash = titleLogo().sequence("effect");
    ASSERT_NE(splash, nullptr);
    ASSERT_EQ(splash->frames.size(), 96u);
    // Both edges of a short run are tested: frame 1 at index 20, then frames 2 to 6 at indexes 21
    // to 25, and frame 1 again at 26. A run shifted by one step would fail.
    EXPECT_EQ(splash->frames[20], 1);
    EXPECT_EQ(splash->frames[21], 2);
    EXPECT_EQ(splash->frames[25], 6);
    EXPECT_EQ(splash->frames[26], 1);

    const Sequence* think = thinkIndicator().sequence("effect");
    ASSERT_NE(think, nullptr);
    EXPECT_EQ(think->frames.size(), 32u);
    EXPECT_EQ(think->frames[12], 5);
    // Index 31 is the last of the 32 steps.
    EXPECT_EQ(think->frames[31], 8);

    const Sequence* cont = heart().sequence("continue");
    ASSERT_NE(cont, nullptr);
    EXPECT_EQ(cont->frames.size(), 24u);
    // Ends on frame 10, the frame that the heart's "dead" sequence holds.
    EXPECT_EQ(cont->frames.back(), 10);

    const Sequence* hezrii = figure(7).sequence("hezrii");
    ASSERT_NE(hezrii, nullptr);
    // Round brackets matter: this is eleven copies of frame 12, whereas braces would make the
    // two-element list 11, 12.
    EXPECT_EQ(hezrii->frames, std::vector<int>(11, 12));
    EXPECT_EQ(hezrii->timeMs, 1700);

    const Sequence* spell = spellEffect(3).sequence("effect");
    ASSERT_NE(spell, nullptr);
    // The step count is not the last frame's number: 13 steps end on frame 12 here, and the
    // attack's 10 steps end on frame 9.
    EXPECT_EQ(spell->frames.size(), 13u);
    EXPECT_EQ(spell->frames.back(), 12);
    const Sequence* attack = attackEffect(3).sequence("effect");
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(attack->frames.size(), 10u);
    EXPECT_EQ(attack->frames.back(), 9);
}

} // namespace
} // namespace tov::assets
