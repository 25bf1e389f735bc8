#pragma once

// Every picture and sound the game loads, with the geometry each file must have.
// Screens take their sheets from here and never spell a file name of their own.

#include "engine/assets/asset.h"

#include <vector>

namespace tov::assets {

// One entry per file, in a fixed order (the generator writes them in this order).
const std::vector<AssetSpec>& all();
// Every entry a screen can ask for: the files of all() plus the screen-specific views of a
// shared sheet (same path and geometry, the sequences one screen names).
const std::vector<const AssetSpec*>& everyUse();
// Finds a file of all() by its path.
const AssetRegistry& registry();

// Character-indexed accessors take 1..9 and clamp other values into that range, like the roster.

// --- start-up and title ---------------------------------------------------------------------
const AssetSpec& logo();            // "effect": 79 steps in 4000 ms
const AssetSpec& titleBackground(); // "start", "play"; also behind the credits
const AssetSpec& titleLogo();       // "effect"
const AssetSpec& socialButton();    // "effect"
const AssetSpec& musicToggle();     // "on", "off"
const AssetSpec& menuLabels();      // one sequence per label, "h" + name highlighted

// The long-button sheet, once per way the screens name its frames.
const AssetSpec& longButtonsTitle(); // back: PrevStart/PrevPress (1000 ms); ShareStart/SharePress
const AssetSpec&
longButtonsIntro(); // story introduction's next arrow: PrevStart/PrevPress (500 ms)
const AssetSpec& longButtonsEnding();  // ending and credits next arrow: off/on
const AssetSpec& longButtonsResults(); // results and statistics: Share/Next/Prev Start/Press
inline const AssetSpec& longButtonsLobby() {
    return longButtonsTitle(); // the lobby's Cancel and challenge use the title's names
}
const AssetSpec& roomCodeButtons(); // backStart/backPress, delStart/delPress, okStart/okPress

// --- duel -----------------------------------------------------------------------------------
const AssetSpec& cards();
const AssetSpec& beginBanner();
const AssetSpec& comboBanner();
const AssetSpec& victoryBanner();
const AssetSpec& defeatBanner();
const AssetSpec& controlBar(); // "normal", "done", "spell"
const AssetSpec& healEffect();
const AssetSpec& shieldEffect();
const AssetSpec& spellPointEffect();
const AssetSpec& healthFrame();         // plain, frames 1 (full) .. 25 (empty)
const AssetSpec& healthFrameShielded(); // the same levels, shielded look
const AssetSpec& healthDigits();        // white: "0".."9", "/", "b"
const AssetSpec& shieldDigits();        // dark, same layout
const AssetSpec& spellPointBar();       // "0".."3"
const AssetSpec& heart();       // duel: normal, normalestart, middle, critical, arrest, dead;
                                // continue screen: normal1..normal3, continue
const AssetSpec& timerDigits(); // "1".."9", "0", "b"

// The floating numbers: one view per row of the sheet, each with "0".."9" and its sign "s"
// (the spell-point row has only "1" and "s").
enum class CombatText { Score, Damage, Shield, SpellPoints, Health };
const AssetSpec& combatText(CombatText kind);

const AssetSpec& explosion();      // behind a combo's damage number
const AssetSpec& finalBattle();    // the story's last-stage banner
const AssetSpec& thinkIndicator(); // networked duel, waiting for the opponent

const AssetSpec& stagePicture(int stage); // 1..6, clamped

const AssetSpec& figure(int character);         // the figure sheet
const AssetSpec& opponentFigure(int character); // the same figure marked as the online opponent
const AssetSpec& spellEffect(int character);
const AssetSpec& attackEffect(int character);

// --- menus, story, ending -------------------------------------------------------------------
const AssetSpec& characterSelectPage(int page); // 1..10; 10 is the locked character
const AssetSpec& stageSelectPage(int stage);    // 1..6
const AssetSpec& loadingPicture(int stage);     // 1..6

const AssetSpec& introTavern();
const AssetSpec& introVoid();
const AssetSpec& introSpirit();
const AssetSpec& introCustos();   // the final foe, above the three backgrounds
const AssetSpec& dialogue(int n); // 1..4: the three introduction panels and the ending's
const AssetSpec& continuePicture();
const AssetSpec& gameOverPicture();
const AssetSpec& endingFront();   // before the flash
const AssetSpec& endingBack();    // after the flash
const AssetSpec& eclipse();       // "event"
const AssetSpec& endingFigures(); // ending "1a".."9b"; statistics portraits "1".."10"
const AssetSpec& credits();

// --- results and statistics -----------------------------------------------------------------
enum class DigitColour { White, Red, Blue, Yellow, Green };
const AssetSpec& smallDigits(DigitColour colour); // "0".."9", "b"
const AssetSpec& largeDigits();                   // "1".."9", "0", "b"
const AssetSpec& rankNumbers();                   // "1".."8"
const AssetSpec& difficultyCaptions();            // "1".."3" by difficulty
const AssetSpec& windowCaptions();                // online statistics: "1" recent, "2" all
const AssetSpec& medals();                        // "1".."40"
const AssetSpec& onlineStatMedals();              // "1".."8" by rank
const AssetSpec& modeLabels();    // "Story", "Single Battle", "Matchmaking", "Direct Link"
const AssetSpec& outcomeBanner(); // "V", "D"
const AssetSpec& watermark();

const AssetSpec& singleBattleResultsBackground();
const AssetSpec& storyProgressResultsBackground();
const AssetSpec& storyFinalResultsBackground();
const AssetSpec& singleStatsBackground();
const AssetSpec& onlineStatsBackground();
const AssetSpec& onlineResultsBackground();

// --- online ---------------------------------------------------------------------------------
const AssetSpec& lobbyBackground();
const AssetSpec& roomCodeBackground();
const AssetSpec& darkDigits();    // the lobby's search countdown: "1".."9", "0", "b"
const AssetSpec& keypad();        // "on" lit, "off"
const AssetSpec& keypadOverlay(); // the key letters, over the key sprites
const AssetSpec& codeLetters();   // "A".."Z", "?", "!", "_", "-"

// --- sounds ---------------------------------------------------------------------------------
namespace sounds {
const AssetSpec& uiOk();
const AssetSpec& uiError();
const AssetSpec& uiCardDeal();
const AssetSpec& uiSpell();
const AssetSpec& uiCardSel();
const AssetSpec& uiCardDesel();
const AssetSpec& uiFinalHit();
const AssetSpec& uiLowHp();
const AssetSpec& uiVictory();
const AssetSpec& uiDefeat();
const AssetSpec& uiBegin();
const AssetSpec& uiMenuFwd();
const AssetSpec& uiMenuBack();
const AssetSpec& uiMenuSel();
const AssetSpec& uiStatCount();
const AssetSpec& uiRankUp();

const AssetSpec& effectShield();
const AssetSpec& effectHeal();
const AssetSpec& effectSp();
const AssetSpec& effectCombo();
const AssetSpec& effectShieldEnemy();
const AssetSpec& effectHealEnemy();
const AssetSpec& effectSpEnemy();
const AssetSpec& effectComboEnemy();
const AssetSpec& effectDie();
const AssetSpec& effectHitLow();
const AssetSpec& effectHitMed();
const AssetSpec& effectHitHigh();
const AssetSpec& spellSound(int character);  // the roster's spell sound
const AssetSpec& attackSound(int character); // the roster's attack sound

const AssetSpec& mpConnect();

const AssetSpec& stageMusic(int stage); // "BGM01.wav".."BGM06.wav"
const AssetSpec& titleTrack();
const AssetSpec& tavernBookLoop();
const AssetSpec& storyBegin();
const AssetSpec& storyEndA(); // played once
const AssetSpec& storyEndB(); // looped after it
} // namespace sounds

} // namespace tov::assets
