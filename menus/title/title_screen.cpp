#include "app/catalogue/catalogue.h"
#include "app/scene_names.h"
#include "menus/title/menu_tree.h"
#include "menus/title/screens.h"
#include "store/identifiers.h"
#include "store/record_store.h"
#include "store/record_timestamp.h"

#include <optional>

namespace tov {

namespace {

using namespace title;

// Where things stand on the stage.
constexpr double kMenuX = 250;
constexpr double kHeaderY = 145;
// Indexed like MenuPageInfo::entries, so it needs one value per place on a page.
constexpr std::array<double, kEntriesPerPage> kEntryY{185, 230, 275};
constexpr double kLogoTopY = 70;
constexpr double kBackButtonX = 56, kBackButtonY = 294, kBackButtonScale = 0.75;
constexpr double kSocialX = 446, kSocialY = 286;
constexpr double kMusicX = 446, kMusicY = 218;
constexpr double kShrinkX = 270, kShrinkY = 230;

// The title animation, from the end of building.
constexpr TimeMs kLogoFadeInAt = 1000, kLogoFadeIn = 1000;
// The slide ends at 3000 + 2000 = 5000 ms, the moment the first page is built.
constexpr TimeMs kLogoSlideAt = 3000, kLogoSlide = 2000;
constexpr TimeMs kFirstPageAt = 5000;
constexpr TimeMs kBackgroundPlaysAt = 10000;

// Pages coming and going.
constexpr TimeMs kHeaderDelay = 500, kHeaderFadeIn = 500;
// Clearing a page takes 1800 ms: two other places and the header at 200 each, then 1200 for the
// taken entry.
constexpr TimeMs kClearOther = 200, kClearHeader = 200, kClearTaken = 1200;
constexpr double kClearSlide = 30;
// Even this short delay moves menuDriver out of the tween callback of the taken label, which
// menuDriver removes.
constexpr TimeMs kNextPageDelay = 1;
constexpr TimeMs kShrink = 350, kShrinkStagger = 100;
constexpr double kShrunk = 0.001;
constexpr TimeMs kBackToMainDelay = 1000;
constexpr TimeMs kBackButtonFadeOut = 250;

// Leaving.
constexpr TimeMs kMusicFadeOut = 1000, kCoverFadeIn = 750;

class TitleScreen : public Screen {
  public:
    using Screen::Screen;

    nlohmann::json inspect() const override {
        return {{"menuState", menuState_},
                {"turnState", turnStateShown()},
                {"sceneJump", sceneJump_},
                {"roomCode", roomCode_}};
    }

  protected:
    // The timestamp comes first because openStore writes it beside a new client id. The objects
    // must exist before the animation's timers, which use them through plain pointers.
    void build() override {
        recordTimestamp_ = store::recordTimestamp(device().localTime());
        discardOthers();

        okSound_ = loadSound(assets::sounds::uiOk());
        playMusic(loadSound(assets::sounds::titleTrack()));

        resetCache();
        // Drawn anew each time the screen is built, and written to the cache only if the player
        // takes an entry with hostsRoom.
        roomCode_ = store::drawRoomCode(random());
        openStore();

        buildObjects();
        startTitleAnimation();
    }

    // Destroys the record store as the scene ends, without waiting for the screen object itself to
    // go.
    void leaving() override { store_.reset(); }

  private:
    void resetCache() {
        TovCache& c = cache();
        field::gameMode.write(c, field::GameMode::None);
        for (const field::WholeField& f :
             {field::stage, field::difficulty, field::playerChoice, field::enemyAi})
            f.write(c, 0);
        for (const field::ScoreFields& scores : {field::kScores, field::kStoryTotals}) {
            for (const field::WholeField& f : scores)
                f.write(c, 0);
        }
        field::enemyChoice.write(c, 8);
        field::channel.write(c, "");
        field::enemyId.write(c, "");
    }

    // Tables, the achievement flag and the client id; the id is drawn and stored only when
    // the store holds none, or a last row whose id is not one (empty, or a damaged file's
    // text that no message should carry). Without a usable store the run keeps the one id it
    // drew first.
    void openStore() {
        store_.emplace(app().records.open());
        store_->createTables();
        field::wonTheGame.write(cache(), store_->countAchievements() > 0);
        store::StoredClientId stored = store_->readClientId();
        if (!store_->isOpen() && field::clientId.written(cache()))
            return;
        if (!store::isClientId(stored.keyId)) {
            stored.keyId = store::generateClientId(random());
            store_->storeClientId(recordTimestamp_, stored.keyId);
        }
        field::clientId.write(cache(), stored.keyId);
    }

    void buildObjects() {
        Display& d = display();
        background_ = d.newSprite(root(), assets::titleBackground(), kStageW / 2, kStageH / 2);
        background_->name = "background";
        background_->setSequence("start");

        logo_ = d.newSprite(root(), assets::titleLogo(), kStageW / 2, kStageH / 2);
        logo_->name = "titleLogo";
        logo_->alpha = 0;
        logo_->setSequence("effect");
        logo_->play();

        pageLayer_ = d.newGroup(root());

        backButton_ = d.newSprite(root(), assets::longButtonsTitle(), kBackButtonX, kBackButtonY);
        backButton_->name = "dbuttonObject";
        backButton_->alpha = 0;
        backButton_->xScale = backButton_->yScale = kBackButtonScale;
        backButton_->setSequence("PrevStart");
        bindKey("backspace", overlayTapZone(*backButton_, [this] { return takeBack(); })->name);

        socialButton_ = d.newSprite(root(), assets::socialButton(), kSocialX, kSocialY);
        socialButton_->name = "socialButton";
        socialButton_->alpha = 0;
        socialButton_->setSequence("effect");
        socialButton_->play();
        overlayTapZone(*socialButton_, [this] { return openSocialPage(); });

        musicToggle_ = d.newSprite(root(), assets::musicToggle(), kMusicX, kMusicY);
        musicToggle_->name = "musicToggle";
        musicToggle_->alpha = 0;
        musicToggle_->setSequence(musicVolume() == field::kMusicOff ? "off" : "on");
        overlayTapZone(*musicToggle_, [this] { return toggleMusic(); });

        fsBlackTop_ = d.newRect(root(), kStageW / 2, kStageH / 2, kStageW, kStageH, Color{}, 0);
        fsBlackTop_->name = "fsBlackTop";
    }

    // Painted buttons take their taps through an invisible rectangle laid over them.
    Rect* overlayTapZone(const Sprite& button, TapHandler onTap) {
        // The zone shares the button's parent, so the same x and y fit both. Its size is worked
        // out once from the current scale, 0.75 for the back button, so set the scale before
        // calling this; later changes don't reach the zone.
        Rect* zone = display().newTapZone(*button.parent(), button.x, button.y,
                                          button.width() * button.xScale,
                                          button.height() * button.yScale, std::move(onTap));
        zone->name = button.name + "Zone";
        return zone;
    }

    // Times count from the end of build(). The logo fades in from 1000 to 2000 ms and slides up
    // from 3000 to 5000. The first page starts at 5000 and takes taps from about 6000, after the
    // header's delay and fade.
    void startTitleAnimation() {
        after(kLogoFadeInAt, [this] { tween(logo_, {.alpha = 1, .time = kLogoFadeIn}); });
        after(kLogoSlideAt, [this] { tween(logo_, {.y = kLogoTopY, .time = kLogoSlide}); });
        after(kFirstPageAt, [this] { menuDriver(); });
        after(kBackgroundPlaysAt, [this] {
            background_->setSequence("play");
            background_->play();
        });
    }

    // The page change step: the corner buttons show, the last page goes, the current one builds.
    void menuDriver() {
        // Needed for the first page only; on later pages these three lines change nothing.
        socialButton_->alpha = 1;
        musicToggle_->alpha = 1;
        cornerButtonsShown_ = true;
        // On the other pages the back button appears in pageShown, once it can be used.
        if (menuState_ == kMainPage)
            tween(backButton_, {.alpha = 0, .time = kBackButtonFadeOut});
        // Has to run before buildPage, which overwrites the handles clearPage needs to find the
        // old objects.
        clearPage();
        buildPage();
    }

    // After a choice the labels are merely transparent or shrunk, and their zones are still there
    // without handlers. This is where they are really removed.
    void clearPage() {
        for (Node* n : pageObjects())
            n->removeSelf();
        header_ = {};
        entries_ = {};
        // pageShown fills a slot only when its entry has a label, so old handles must not be left
        // in the others.
        entryZones_ = {};
    }

    // Everything starts transparent. The header shows its highlighted form while the page waits
    // for a choice, and takeEntry later moves the highlight to the taken entry.
    void buildPage() {
        const MenuPageInfo& page = menuPage(menuState_);
        header_ = newLabel(highlighted(page.header), kHeaderY, "menuHeader");
        for (int i = 0; i < kEntriesPerPage; ++i) {
            const MenuEntry& e = page.entries[static_cast<size_t>(i)];
            entries_[static_cast<size_t>(i)] =
                newLabel(e.label ? e.label : kBlankLabel, kEntryY[static_cast<size_t>(i)],
                         "menuEntry" + std::to_string(i + 1));
        }
        // The page becomes usable 1000 ms after this call, when the fade completes and pageShown
        // adds the tap zones.
        tween(header_.get(),
              {.alpha = 1, .delay = kHeaderDelay, .time = kHeaderFadeIn, .onComplete = [this] {
                   pageShown();
               }});
    }

    Sprite* newLabel(const std::string& sequence, double y, const std::string& name) {
        Sprite* s = display().newSprite(*pageLayer_, assets::menuLabels(), kMenuX, y);
        s->name = name;
        s->alpha = 0;
        s->setSequence(sequence);
        return s;
    }

    void pageShown() {
        const MenuPageInfo& page = menuPage(menuState_);
        for (int i = 0; i < kEntriesPerPage; ++i) {
            Sprite* label = entries_[static_cast<size_t>(i)].get();
            label->alpha = 1;
            const MenuEntry& e = page.entries[static_cast<size_t>(i)];
            // Keyboard play: the digits 1-3 take the page's entries.
            bindKey(std::to_string(i + 1), e.label ? e.label : "");
            if (!e.label)
                continue;
            Rect* zone = display().newTapZone(*pageLayer_, label->x, label->y, label->width(),
                                              label->height(), [this, i] { return takeEntry(i); });
            zone->name = e.label;
            entryZones_[static_cast<size_t>(i)] = zone;
        }
        turnState = true;
        backAccepts_ = menuState_ != kMainPage;
        if (backAccepts_)
            backButton_->alpha = 1;
    }

    void stopTaps() {
        turnState = false;
        backAccepts_ = false;
        for (const Ref<Rect>& zone : entryZones_)
            if (zone)
                zone->setTap({});
    }

    bool takeEntry(int index) {
        if (!turnState)
            return false;
        stopTaps();
        backButton_->setSequence("PrevStart");
        playSound(okSound_);

        const MenuPageInfo& page = menuPage(menuState_);
        const MenuEntry& entry = page.entries[static_cast<size_t>(index)];
        Sprite* taken = entries_[static_cast<size_t>(index)].get();
        taken->setSequence(highlighted(entry.label));
        header_->setSequence(page.header);

        // The other places clear from the bottom up, then the header, then the taken entry.
        std::vector<std::pair<Ref<Node>, TimeMs>> chain;
        for (int i = kEntriesPerPage - 1; i >= 0; --i)
            if (i != index)
                chain.push_back({entries_[static_cast<size_t>(i)].get(), kClearOther});
        chain.push_back({header_.get(), kClearHeader});
        chain.push_back({taken, kClearTaken});
        clearInChain(std::move(chain), 0, [this, &entry] { carryOut(entry); });
        return true;
    }

    // Handles one step per call and starts the next from the tween's completion, so the times add
    // up. Each callback holds its own copy of the chain and of done, as this call has returned by
    // then.
    void clearInChain(std::vector<std::pair<Ref<Node>, TimeMs>> chain, size_t step,
                      std::function<void()> done) {
        if (step == chain.size()) {
            done();
            return;
        }
        Node* node = chain[step].first.get();
        const TimeMs time = chain[step].second;
        // An object that has gone in the meantime is skipped at once, so done is still reached.
        if (!node) {
            clearInChain(std::move(chain), step + 1, std::move(done));
            return;
        }
        tween(node,
              {.x = node->x + kClearSlide,
               .alpha = 0,
               .time = time,
               .easing = Easing::OutExpo,
               .onComplete = [this, chain, step, done] { clearInChain(chain, step + 1, done); }});
    }

    // Fields are applied before the switch because SceneJump reads sceneJump_. "story" stores
    // "smcharselect" and shows the difficulty page; "normal" then sets difficulty 2, leaves
    // sceneJump_ as it is and goes there.
    void carryOut(const MenuEntry& entry) {
        applyEntryFields(entry, cache(), sceneJump_, roomCode_);
        switch (entry.leadsTo) {
        case EntryLeadsTo::Page:
            showPage(entry.page);
            break;
        case EntryLeadsTo::TutorialAndPage:
            device().openUrl(settings().tutorialLink);
            showPage(entry.page);
            break;
        case EntryLeadsTo::Scene:
            leaveFor(entry.scene);
            break;
        case EntryLeadsTo::SceneJump:
            leaveFor(sceneJump_);
            break;
        }
    }

    void showPage(int page) {
        menuState_ = page;
        after(kNextPageDelay, [this] { menuDriver(); });
    }

    // The scene changes when the 750 ms cover is complete, 250 ms before the music fade would end.
    // The callback copies the name, since the argument may refer to sceneJump_.
    void leaveFor(const std::string& scene) {
        audio().fadeOut(1, kMusicFadeOut);
        tween(fsBlackTop_,
              {.alpha = 1, .time = kCoverFadeIn, .onComplete = [this, scene] { goTo(scene); }});
    }

    bool takeBack() {
        if (!turnState || !backAccepts_)
            return false;
        stopTaps();
        playSound(okSound_);
        removeMenu();
        backButton_->setSequence("PrevPress");
        backButton_->play();
        menuState_ = kMainPage;
        after(kBackToMainDelay, [this] { menuDriver(); });
        return true;
    }

    // The page shrinks into the point beside the back button, one object after the other.
    void removeMenu() {
        // Each label starts 100 ms after the one before, so with a header and three entries the
        // delays are 0, 100, 200 and 300. Nothing is removed here.
        TimeMs delay = 0;
        for (Node* n : pageLabels()) {
            tween(n, {.x = kShrinkX,
                      .y = kShrinkY,
                      .xScale = kShrunk,
                      .yScale = kShrunk,
                      .delay = delay,
                      .time = kShrink,
                      .easing = Easing::OutQuad});
            delay += kShrinkStagger;
        }
    }

    bool toggleMusic() {
        if (!cornerButtonsShown_)
            return false;
        const bool turnOff = musicVolume() == field::kMusicOn;
        const double volume = turnOff ? field::kMusicOff : field::kMusicOn;
        musicToggle_->setSequence(turnOff ? "off" : "on");
        field::musicVolume.write(cache(), volume);
        audio().setVolume(1, volume);
        return true;
    }

    bool openSocialPage() {
        if (!cornerButtonsShown_)
            return false;
        // The website opens only when the device reports that the app's address could not be
        // opened.
        if (!device().openUrl(settings().makerPageApp))
            device().openUrl(settings().makerWebsite);
        return true;
    }

    // Header first, then the entries top to bottom.
    std::vector<Node*> pageLabels() const {
        std::vector<Node*> out;
        if (header_)
            out.push_back(header_.get());
        for (const Ref<Sprite>& e : entries_)
            if (e)
                out.push_back(e.get());
        return out;
    }

    // Used for removal, which must include the tap zones; removeMenu animates pageLabels alone.
    std::vector<Node*> pageObjects() const {
        std::vector<Node*> out = pageLabels();
        for (const Ref<Rect>& zone : entryZones_)
            if (zone)
                out.push_back(zone.get());
        return out;
    }

    // Screen state.
    int menuState_ = kMainPage;
    bool backAccepts_ = false;
    // Set by the first menuDriver and not cleared again, so the corner buttons keep working while
    // pages change.
    bool cornerButtonsShown_ = false;
    // Set by an entry on the one-player page and read when a difficulty is taken.
    std::string sceneJump_;
    std::string roomCode_;
    std::string recordTimestamp_;
    std::optional<store::RecordStore> store_;
    SoundId okSound_ = 0;

    // The screen's lasting objects live as long as its view, which outlives its callbacks; the
    // page's labels come and go, so they are held by handle.
    Sprite* background_ = nullptr;
    Sprite* logo_ = nullptr;
    Group* pageLayer_ = nullptr;
    Sprite* backButton_ = nullptr;
    Sprite* socialButton_ = nullptr;
    Sprite* musicToggle_ = nullptr;
    Rect* fsBlackTop_ = nullptr;
    Ref<Sprite> header_;
    std::array<Ref<Sprite>, kEntriesPerPage> entries_{};
    std::array<Ref<Rect>, kEntriesPerPage> entryZones_{};
};

} // namespace

void registerTitleScenes(Game& game) {
    game.registerScene(scenes::kTitle,
                       [](AppContext& a) { return std::make_unique<TitleScreen>(a); });
}

} // namespace tov
