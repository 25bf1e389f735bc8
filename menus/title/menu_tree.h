#pragma once

#include "app/cache_fields.h"
#include "app/tovcache.h"

#include <array>
#include <string>

namespace tov::title {

// The five pages of the title's menu, numbered as `menuState` holds them.
enum MenuPage : int {
    kMainPage = 1,
    kOnePlayerPage = 2,
    kDifficultyPage = 3,
    kTwoPlayersPage = 4,
    kDirectLinkPage = 5,
};
inline constexpr int kPageCount = 5;
inline constexpr int kEntriesPerPage = 3;

// What taking an entry leads to once the page has cleared.
enum class EntryLeadsTo {
    Page,           // show `page`
    Scene,          // leave the title for `scene`
    SceneJump,      // leave for the scene an earlier choice put into `sceneJump`
    TutorialAndPage // open the How to play link, then show `page`
};

// One entry: its label on the menu sheet, the shared-cache fields it sets and where it leads.
// Fields left at their "none" value (GameMode::None, 0) are not written.
struct MenuEntry {
    const char* label = nullptr; // null: a place that shows `blank` and takes no taps
    EntryLeadsTo leadsTo = EntryLeadsTo::Page;
    int page = 0;
    const char* scene = nullptr;
    field::GameMode gamemode = field::GameMode::None;
    int difficulty = 0;
    int enemyai = 0;
    const char* sceneJump = nullptr;
    bool hostsRoom = false; // `channel` becomes the title's room code
};

struct MenuPageInfo {
    const char* header;
    std::array<MenuEntry, kEntriesPerPage> entries;
};

// The label that fills the place of an entry that does not exist.
inline constexpr const char* kBlankLabel = "blank";

// Page 1..5; other values give the main page.
const MenuPageInfo& menuPage(int page);

// The highlighted form of a label's sequence.
inline std::string highlighted(const std::string& label) {
    return "h" + label;
}

// Writes the entry's fields into the shared cache and, when it names one, its target into
// `sceneJump`.
void applyEntryFields(const MenuEntry& entry, TovCache& cache, std::string& sceneJump,
                      const std::string& roomCode);

} // namespace tov::title
