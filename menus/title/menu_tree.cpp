#include "menus/title/menu_tree.h"

#include "app/scene_names.h"

namespace tov::title {

namespace {

using L = EntryLeadsTo;
using field::GameMode;

const std::array<MenuPageInfo, kPageCount> kPages{{
    {"select",
     {{
         {.label = "1player", .leadsTo = L::Page, .page = kOnePlayerPage},
         {.label = "2players", .leadsTo = L::Page, .page = kTwoPlayersPage},
         {.label = "howtoplay", .leadsTo = L::TutorialAndPage, .page = kMainPage},
     }}},
    {"1playermenu",
     {{
         {.label = "story",
          .leadsTo = L::Page,
          .page = kDifficultyPage,
          .gamemode = GameMode::Story,
          .sceneJump = scenes::kStoryCharSelect},
         {.label = "singlebattle",
          .leadsTo = L::Page,
          .page = kDifficultyPage,
          .gamemode = GameMode::SingleBattle,
          .enemyai = 6,
          .sceneJump = scenes::kCharSelect},
         {.label = "1pstat", .leadsTo = L::Scene, .scene = scenes::kSinglePlayerStatistics},
     }}},
    {"difficultymenu",
     {{
         {.label = "initiate", .leadsTo = L::SceneJump, .difficulty = 3},
         {.label = "normal", .leadsTo = L::SceneJump, .difficulty = 2},
         {.label = "guardian", .leadsTo = L::SceneJump, .difficulty = 1},
     }}},
    {"2playermenu",
     {{
         {.label = "directlink", .leadsTo = L::Page, .page = kDirectLinkPage},
         {.label = "matchmaking",
          .leadsTo = L::Scene,
          .scene = scenes::kOnlineCharSelect,
          .gamemode = GameMode::Matchmaking,
          .difficulty = 5},
         {.label = "2pstats", .leadsTo = L::Scene, .scene = scenes::kOnlineStatistics},
     }}},
    {"directlinkmenu",
     {{
         {.label = "join",
          .leadsTo = L::Scene,
          .scene = scenes::kOnlineCharSelect,
          .gamemode = GameMode::DirectLink,
          .difficulty = 4},
         {.label = "host",
          .leadsTo = L::Scene,
          .scene = scenes::kOnlineCharSelect,
          .gamemode = GameMode::DirectLink,
          .difficulty = 4,
          .hostsRoom = true},
         {},
     }}},
}};

} // namespace

const MenuPageInfo& menuPage(int page) {
    // Keeps the index inside the table: 0 or 6 becomes page 1, which reads index 0.
    if (page < 1 || page > kPageCount)
        page = kMainPage;
    return kPages[static_cast<size_t>(page - 1)];
}

void applyEntryFields(const MenuEntry& entry, TovCache& cache, std::string& sceneJump,
                      const std::string& roomCode) {
    if (entry.gamemode != GameMode::None)
        field::gameMode.write(cache, entry.gamemode);
    if (entry.difficulty)
        field::difficulty.write(cache, entry.difficulty);
    if (entry.enemyai)
        field::enemyAi.write(cache, entry.enemyai);
    if (entry.hostsRoom)
        field::channel.write(cache, roomCode);
    if (entry.sceneJump)
        sceneJump = entry.sceneJump;
}

} // namespace tov::title
