#include "app/catalogue/catalogue.h"
#include "assetgen/generator.h"
#include "assetgen/help/help_pages.h"
#include "tests/store/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace tov::help {
namespace {

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::set<std::string> picturePaths(const std::string& page) {
    std::set<std::string> out;
    const std::regex url(R"(url\('\.\./([^']+)'\))");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), url);
         it != std::sregex_iterator(); ++it)
        out.insert((*it)[1]);
    return out;
}

// The style of the picture whose label is `alt`.
std::string pictureStyle(const std::string& page, const std::string& alt) {
    const std::regex picture("aria-label=\"" + alt + "\" style=\"([^\"]*)\"");
    std::smatch m;
    return std::regex_search(page, m, picture) ? m[1].str() : "";
}

TEST(HelpPages, ShowOnlyGeneratedPicturesOfTheCatalogue) {
    for (const std::string& page : {howToPlayPage(), aboutPage()}) {
        const auto paths = picturePaths(page);
        ASSERT_FALSE(paths.empty());
        for (const auto& path : paths) {
            SCOPED_TRACE(path);
            EXPECT_NE(assets::registry().find(path), nullptr);
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(TOV_RESOURCE_DIR) / path));
        }
    }
}

TEST(HelpPages, EachCardShowsItsOwnFaceOfTheCardSheet) {
    // The card sheet holds six faces a row: kind 1 top left, kind 8 second in the second row.
    struct Face {
        const char* name;
        const char* position;
    };
    const std::string page = howToPlayPage();
    for (const Face& f :
         {Face{"Damage 1", "0px 0px"}, Face{"Damage 5", "-312px 0px"}, Face{"Shield", "-390px 0px"},
          Face{"Heal", "0px -94px"}, Face{"Spell point", "-78px -94px"}}) {
        SCOPED_TRACE(f.name);
        const std::string style = pictureStyle(page, f.name);
        EXPECT_NE(style.find("cooked/ui/cards.png"), std::string::npos) << style;
        EXPECT_NE(style.find(std::string("background-position:") + f.position), std::string::npos)
            << style;
        EXPECT_NE(style.find("width:78px;height:94px"), std::string::npos) << style;
    }
}

TEST(HelpPages, TheRulesAreTheGamesOwn) {
    const std::string page = howToPlayPage();
    for (const char* text :
         {// turn times by difficulty
          "<td>Initiate</td><td>12</td>", "<td>Normal</td><td>8</td>",
          "<td>Guardian</td><td>4</td>",
          // the card bands and lucky hands
          "Damage 4</b><br>deals 4 damage<br><small>24 in 100", "(6 hands in 100)",
          // a shield soaks the first 10 of a hit of 14
          "a hit of 14 leaves a shield of 0 and 46 health",
          // combos stack, halves rounded up
          "Cards worth 6, then 6 strike for 9, then 9 strike for 14, then 14 strike for 21.",
          // roster rows
          "<td>Captain Darian</td><td>85</td><td>Damage</td><td>10</td><td>22</td><td>35</td>",
          "<td>Zensha</td><td>100</td><td>Heal</td><td>5</td><td>12</td><td>20</td>",
          // the worked victory at Normal
          "combat 600, spell 275, combo 275, technique 331, total 1481, rank 2",
          // rank bands
          "<tr><td>1</td><td>1500</td>", "<tr><td>7</td><td>900</td>",
          "<tr><td>8</td><td>0</td>"}) {
        EXPECT_NE(page.find(text), std::string::npos) << text;
    }
}

TEST(HelpPages, RankRowsShowEachDifficultysMedal) {
    // Guardian medals are 25 - rank, Normal 17 - rank, Initiate 9 - rank; eight a row.
    struct Medal {
        const char* alt;
        int medal;
    };
    const std::string page = howToPlayPage();
    for (const Medal& m : {Medal{"Guardian medal, rank 1", 24}, Medal{"Normal medal, rank 8", 9},
                           Medal{"Initiate medal, rank 1", 8}}) {
        SCOPED_TRACE(m.alt);
        const int column = (m.medal - 1) % 8, row = (m.medal - 1) / 8;
        std::ostringstream position;
        position << "background-position:" << -column * 54 << "px " << -row * 53.5 << "px";
        EXPECT_NE(pictureStyle(page, m.alt).find(position.str()), std::string::npos)
            << pictureStyle(page, m.alt);
    }
}

TEST(HelpPages, EachMysticIsShownWithItsOwnFigure) {
    struct Mystic {
        int index;
        const char* name;
    };
    for (const std::string& page : {howToPlayPage(), aboutPage()})
        for (const Mystic& m :
             {Mystic{1, "Admiral Frolan"}, Mystic{5, "Custos"}, Mystic{9, "Zensha"}}) {
            SCOPED_TRACE(m.name);
            const std::string style = pictureStyle(page, m.name);
            EXPECT_NE(style.find("url('../" + assets::figure(m.index).path + "')"),
                      std::string::npos)
                << style;
            // The first frame of the idle pose, top left of the sheet.
            EXPECT_NE(style.find("background-position:0px 0px"), std::string::npos) << style;
        }
}

TEST(HelpPages, TheBuildShipsBothPagesWithTheResources) {
    const std::filesystem::path res = TOV_RESOURCE_DIR;
    EXPECT_EQ(readFile(res / kHowToPlayFile), howToPlayPage());
    EXPECT_EQ(readFile(res / kAboutFile), aboutPage());
}

TEST(HelpPages, WritingReportsAFolderItCannotUse) {
    testing::TempFolder folder;
    const auto& base = folder.path();
    std::string error;
    ASSERT_TRUE(writeHelpPages(base / "fresh", error)) << error;
    EXPECT_EQ(readFile(base / "fresh" / kHowToPlayFile), howToPlayPage());
    EXPECT_EQ(readFile(base / "fresh" / kAboutFile), aboutPage());

    // A file stands where the pages' folder should be.
    std::ofstream(base / "blocked").put('x');
    EXPECT_FALSE(writeHelpPages(base / "blocked", error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

TEST(HelpPages, TheWebCopyHoldsBothPagesAndEveryPictureTheyShow) {
    testing::TempFolder folder;
    std::string error;
    ASSERT_TRUE(writeWebHelpPages(folder.path(), TOV_WEB_RESOURCE_DIR, error)) << error;
    const std::filesystem::path out = folder.path();
    EXPECT_EQ(readFile(out / kHowToPlayFile), howToPlayPage());
    EXPECT_EQ(readFile(out / kAboutFile), aboutPage());
    // Each picture as the browser's set has it, at the path the pages name from beside them.
    for (const std::string& page : {howToPlayPage(), aboutPage()})
        for (const auto& path : picturePaths(page)) {
            SCOPED_TRACE(path);
            const Asset* asset = assets::registry().find(path);
            ASSERT_NE(asset, nullptr);
            const std::string copied = readFile(out / path);
            EXPECT_FALSE(copied.empty());
            EXPECT_EQ(copied, readFile(std::filesystem::path(TOV_WEB_RESOURCE_DIR) /
                                       assetgen::webFolder(*asset) / path));
        }
}

TEST(HelpPages, TheWebCopyNamesAPictureTheBrowsersSetLacks) {
    testing::TempFolder folder;
    std::filesystem::create_directories(folder.path() / "web");
    std::string error;
    EXPECT_FALSE(writeWebHelpPages(folder.path() / "site", folder.path() / "web", error));
    EXPECT_NE(error.find("cannot copy " + (folder.path() / "web").string()), std::string::npos)
        << error;
    EXPECT_NE(error.find(".png"), std::string::npos) << error;
}

} // namespace
} // namespace tov::help
