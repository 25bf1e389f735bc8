#pragma once

// Every picture and sound the game loads, with the geometry each file must have.
// Screens take their sheets from here and never spell a file name of their own.

#include "duel/rules/cues.h"
#include "duel/rules/side.h"
#include "engine/assets/asset.h"

#include <string>
#include <vector>

namespace tov::assets {

// One entry per file, in a fixed order (the generator writes them in this order).
const std::vector<Asset>& all();
// Every entry a screen can ask for: the files of all() plus the screen-specific views of a
// shared sheet (same path and geometry, the sequences one screen names).
const std::vector<const Asset*>& everyUse();
// Finds a file of all() by its path.
const AssetRegistry& registry();
// The files (resourceFile) of `entries` that the folder `resources` lacks, in their order.
std::vector<std::string> missingFrom(const std::string& resources); // all()
std::vector<std::string> missingFrom(const std::string& resources,
                                     const std::vector<const Asset*>& entries);
// What the browser downloads in turn, each group before the screen that loads it shows: the
// files of all() that the start-up logo loads (with the window's icon), then those of the title
// with its menu pages; the rest comes after them, while the first screens show.
const std::vector<const Asset*>& logoScreen();
const std::vector<const Asset*>& titleScreen();

// Character-indexed accessors take 1..9 and clamp other values into that range, like the roster.

// --- start-up and title ---------------------------------------------------------------------
const Asset& logo();            // "effect": 79 steps in 4000 ms
const Asset& titleBackground(); // "start", "play"; also behind the credits
const Asset& titleLogo();       // "effect"
const Asset& socialButton();    // "effect"
const Asset& windowIcon();      // the desktop window's icon
const Asset& musicToggle();     // "on", "off"
const Asset& menuLabels();      // one sequence per label, "h" + name highlighted

// The long-button sheet, once per way the screens name its frames.
const Asset& longButtonsTitle();   // back: PrevStart/PrevPress (1000 ms); ShareStart/SharePress
const Asset& longButtonsIntro();   // story introduction's next arrow: PrevStart/PrevPress (500 ms)
const Asset& longButtonsEnding();  // ending and credits next arrow: off/on
const Asset& longButtonsResults(); // results and statistics: Share/Next/Prev Start/Press
inline const Asset& longButtonsLobby() {
    return longButtonsTitle(); // the lobby's Cancel and challenge use the title's names
}
const Asset& roomCodeButtons(); // backStart/backPress, delStart/delPress, okStart/okPress

// --- duel -----------------------------------------------------------------------------------
const Asset& cards();
const Asset& beginBanner();
const Asset& comboBanner();
const Asset& victoryBanner();
const Asset& defeatBanner();
const Asset& controlBar(); // "normal", "done", "spell"
const Asset& healEffect();
const Asset& shieldEffect();
const Asset& spellPointEffect();
const Asset& healthFrame();         // plain, frames 1 (full) .. 25 (empty)
const Asset& healthFrameShielded(); // the same levels, shielded look
const Asset& healthDigits();        // white: "0".."9", "/", "b"
const Asset& shieldDigits();        // dark, same layout
const Asset& spellPointBar();       // "0".."3"
const Asset& heart();               // duel: normal, normalestart, middle, critical, arrest, dead;
                                    // continue screen: normal1..normal3, continue
const Asset& timerDigits();         // "1".."9", "0", "b"

// The floating numbers: one view per row of the sheet, each with "0".."9" and its sign "s"
// (the spell-point row has only "1" and "s").
enum class CombatText { Score, Damage, Shield, SpellPoints, Health };
const Asset& combatText(CombatText kind);

const Asset& explosion();      // behind a combo's damage number
const Asset& finalBattle();    // the story's last-stage banner
const Asset& thinkIndicator(); // networked duel, waiting for the opponent

const Asset& stagePicture(int stage); // 1..6, clamped

const Asset& figure(int character);         // the figure sheet
const Asset& opponentFigure(int character); // the same figure marked as the online opponent
const Asset& spellEffect(int character);
const Asset& attackEffect(int character);

// The character's name, which the folder of its pictures bears.
const char* characterName(int character);

// Where the figures stand; the player's is drawn mirrored so the two face each other.
inline constexpr int kPlayerFigureX = 105, kEnemyFigureX = 376, kFigureY = 148;

// Where a character's spell or attack effect stands: x over the player's side, x over the
// opponent's (drawn mirrored there), y on either side.
struct EffectPlacement {
    int playerX, enemyX, y;
};
const EffectPlacement& spellPlacement(int character);
const EffectPlacement& attackPlacement(int character);

// What the duel's cues show: the figure sequence (character 7 casts its spell with one of its
// own) and the effect sheet over a side of that character.
const char* figureSequence(rules::FigureCue cue, int character);
const Asset& effect(rules::EffectCue cue, int character);

// --- menus, story, ending -------------------------------------------------------------------
const Asset& characterSelectPage(int page); // 1..10; 10 is the locked character
const Asset& stageSelectPage(int stage);    // 1..6
const Asset& loadingPicture(int stage);     // 1..6

const Asset& introTavern();
const Asset& introVoid();
const Asset& introSpirit();
const Asset& introCustos();   // the final foe, above the three backgrounds
const Asset& dialogue(int n); // 1..4: the three introduction panels and the ending's
const Asset& continuePicture();
const Asset& gameOverPicture();
const Asset& endingFront();   // before the flash
const Asset& endingBack();    // after the flash
const Asset& eclipse();       // "event"
const Asset& endingFigures(); // ending "1a".."9b"; statistics portraits "1".."10"
const Asset& credits();

// --- results and statistics -----------------------------------------------------------------
enum class DigitColour { White, Red, Blue, Yellow, Green };
const Asset& smallDigits(DigitColour colour); // "0".."9", "b"
const Asset& largeDigits();                   // "1".."9", "0", "b"
const Asset& rankNumbers();                   // "1".."8"
const Asset& difficultyCaptions();            // "1".."3" by difficulty
const Asset& windowCaptions();                // online statistics: "1" recent, "2" all
const Asset& medals();                        // "1".."40"
const Asset& onlineStatMedals();              // "1".."8" by rank
const Asset& modeLabels();    // "Story", "Single Battle", "Matchmaking", "Direct Link"
const Asset& outcomeBanner(); // "V", "D"
const Asset& watermark();

const Asset& singleBattleResultsBackground();
const Asset& storyProgressResultsBackground();
const Asset& storyFinalResultsBackground();
const Asset& singleStatsBackground();
const Asset& onlineStatsBackground();
const Asset& onlineResultsBackground();

// --- online ---------------------------------------------------------------------------------
const Asset& lobbyBackground();
const Asset& roomCodeBackground();
const Asset& darkDigits();    // the lobby's search countdown: "1".."9", "0", "b"
const Asset& keypad();        // "on" lit, "off"
const Asset& keypadOverlay(); // the key letters, over the key sprites
const Asset& codeLetters();   // "A".."Z", "?", "!", "_", "-"

// --- sounds ---------------------------------------------------------------------------------
namespace sounds {
const Asset& uiOk();
const Asset& uiError();
const Asset& uiCardDeal();
const Asset& uiSpell();
const Asset& uiCardSel();
const Asset& uiCardDesel();
const Asset& uiFinalHit();
const Asset& uiLowHp();
const Asset& uiVictory();
const Asset& uiDefeat();
const Asset& uiBegin();
const Asset& uiMenuFwd();
const Asset& uiMenuBack();
const Asset& uiMenuSel();
const Asset& uiStatCount();
const Asset& uiRankUp();

const Asset& effectShield();
const Asset& effectHeal();
const Asset& effectSp();
const Asset& effectCombo();
const Asset& effectShieldEnemy();
const Asset& effectHealEnemy();
const Asset& effectSpEnemy();
const Asset& effectComboEnemy();
const Asset& effectDie();
const Asset& effectHitLow();
const Asset& effectHitMed();
const Asset& effectHitHigh();
const Asset& spellSound(int character);
const Asset& attackSound(int character); // named after the character's element
// A sound cue as the acting side, playing the given character, makes it.
const Asset& cue(rules::SoundCue cue, rules::Side side, int character);

const Asset& mpConnect();

const Asset& stageMusic(int stage); // "BGM01.wav".."BGM06.wav"
const Asset& titleTrack();
const Asset& tavernBookLoop();
const Asset& storyBegin();
const Asset& storyEndA(); // played once
const Asset& storyEndB(); // looped after it
} // namespace sounds

} // namespace tov::assets
