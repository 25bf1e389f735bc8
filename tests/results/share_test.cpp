#include "social/graph_social_network.h"
#include "tests/results/results_fixture.h"
#include "tests/social/local_http_server.h"

#include <SDL.h>
#include <SDL_image.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

namespace tov::test {
namespace {

using social::FakeSocialNetwork;
using social::PictureFile;

constexpr const char* kSingleMessage =
    "1 Player Single Battle score from Tides of Valor - Clash of the Mystics.";

// A PNG read back as RGBA pixels.
class Picture {
  public:
    // Conversion to RGBA32 gives four bytes a pixel, which pixel relies on. A file that cannot be
    // read leaves surface_ null, so callers check loaded() before they ask for the size or the
    // pixels.
    explicit Picture(const std::filesystem::path& file) {
        SDL_Surface* loaded = IMG_Load(file.string().c_str());
        if (loaded) {
            surface_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(loaded);
        }
    }
    // SDL_FreeSurface ignores null, so a failed load needs no test here. Copying is deleted
    // because two owners would free the same surface.
    ~Picture() { SDL_FreeSurface(surface_); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    bool loaded() const { return surface_ != nullptr; }
    int width() const { return surface_->w; }
    int height() const { return surface_->h; }
    // Whether the two pictures differ anywhere in the stage rectangle centred on (x, y).
    bool differsAround(const Picture& other, int x, int y, int w, int h) const {
        // Stage coordinates are 480 by 320 and are scaled to the picture's pixels. In a 480 x 320
        // picture the call (240, 295, 136, 48) compares columns 172 to 307 and rows 271 to 318.
        // Both pictures must have the same size and hold the whole rectangle, as nothing is
        // clipped.
        const double sx = width() / 480.0, sy = height() / 320.0;
        for (int py = static_cast<int>((y - h / 2) * sy); py < static_cast<int>((y + h / 2) * sy);
             ++py)
            for (int px = static_cast<int>((x - w / 2) * sx);
                 px < static_cast<int>((x + w / 2) * sx); ++px)
                if (pixel(px, py) != other.pixel(px, py))
                    return true;
        return false;
    }

  private:
    uint32_t pixel(int x, int y) const {
        // Rows lie pitch bytes apart, which may be more than four times the width.
        const auto* row = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch;
        uint32_t value;
        std::memcpy(&value, row + x * 4, 4);
        return value;
    }
    SDL_Surface* surface_ = nullptr;
};

class Share : public ResultsScreenTest {
  protected:
    std::filesystem::path capture() const { return game.gameTempDir() / "tovss.png"; }
    std::string appId() { return game.game().settings().fbAppId; }

    // A single battle's results, ready for taps.
    void openSingleBattle() {
        open("sprankscr", singleBattle(2, {612, 250, 5, 301}));
        // At 5225 ms the last reveal ends and turnState becomes "on"; a tap on the share button
        // before that does nothing.
        advanceTo(5225);
    }
};

// Follows one share by its deadlines, counted from the tap: button hidden and watermark shown at
// 300 ms, picture written at 800, controls back and login at 1300. The advances of 299 and 499
// stop one millisecond short, so a step that comes early fails just as a late one does.
TEST_F(Share, StepsOfThePhotoShare) {
    openSingleBattle();
    sounds();
    ASSERT_TRUE(game.tapObject("shareButton"));
    EXPECT_EQ(turnState(), "off");
    EXPECT_EQ(sounds(), std::vector<std::string>{"ui-spell.wav"});
    EXPECT_EQ(sequenceOf("shareButton"), "SharePress");
    EXPECT_TRUE(game.object("shareButton")["playing"].get<bool>());

    game.advance(299);
    EXPECT_TRUE(visible("shareButton"));
    EXPECT_FALSE(visible("waterMark"));
    game.advance(1);
    EXPECT_FALSE(visible("shareButton"));
    ASSERT_TRUE(visible("waterMark"));
    EXPECT_EQ(game.object("waterMark")["x"], 400);
    EXPECT_EQ(game.object("waterMark")["y"], 265);
    // In front of everything else on the screen.
    const auto objects = game.command("objects")["objects"];
    EXPECT_EQ(objects.back().value("name", ""), "waterMark");

    game.advance(499);
    EXPECT_FALSE(std::filesystem::exists(capture()));
    game.advance(1);
    ASSERT_TRUE(std::filesystem::exists(capture()));
    Picture picture(capture());
    ASSERT_TRUE(picture.loaded());
    EXPECT_EQ(picture.width(), 480);
    EXPECT_EQ(picture.height(), 320);

    // With no login answer the exchange stops after the login call, so neither a post nor an alert
    // mixes into the checks.
    network->loginAnswer.clear();
    game.advance(499);
    EXPECT_TRUE(network->calls().empty());
    EXPECT_EQ(turnState(), "off");
    game.advance(1);
    EXPECT_TRUE(visible("shareButton"));
    EXPECT_FALSE(visible("waterMark"));
    EXPECT_EQ(turnState(), "on");
    const auto logins = network->callsOf("login");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].target, appId());
    EXPECT_EQ(logins[0].permissions, std::vector<std::string>{"publish_stream"});
}

TEST_F(Share, ASessionPostsThePictureAndItsCompletionIsAnnounced) {
    openSingleBattle();
    game.tapObject("shareButton");
    game.advance(1350);
    const auto requests = network->callsOf("request");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "me/photos");
    EXPECT_EQ(requests[0].method, "POST");
    const auto& p = requests[0].parameters;
    EXPECT_EQ(std::get<std::string>(p.at("message")), kSingleMessage);
    EXPECT_EQ(std::get<std::string>(p.at("privacy")), R"({"value":"EVERYONE"})");
    const auto& source = std::get<PictureFile>(p.at("source"));
    EXPECT_EQ(source.baseDir, game.gameTempDir().string());
    EXPECT_EQ(source.filename, "tovss.png");
    EXPECT_EQ(source.type, "image");
    EXPECT_EQ(source.tags, appId());
    EXPECT_EQ(p.size(), 3u);
    const auto& alerts = game.engine().device.alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Tides of Valor");
    EXPECT_EQ(alerts[0].message, "Image posted!");
    EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
}

// Of these kinds only a session leads to a post. A bare "login" is passed over without an alert,
// and a kind the screen does not know is treated like an error.
TEST_F(Share, ResultKindsAndTheirAlerts) {
    struct Case {
        std::string name, login, request;
        size_t requests;
        std::vector<std::string> alerts;
    };
    const std::vector<Case> cases{
        {"posted", "session", "request", 1, {"Image posted!"}},
        {"login refused", "error", "request", 0, {"Something went wrong, try again!"}},
        {"unknown kind", "cancelled", "request", 0, {"Something went wrong, try again!"}},
        {"post failed", "session", "error", 1, {"Something went wrong, try again!"}},
        {"login only", "login", "request", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new network per case starts the call count at zero, and dismissAlerts removes the
        // previous case's alert; otherwise both checks would see what earlier cases left.
        auto fresh = std::make_shared<FakeSocialNetwork>(game.engine().device);
        fresh->loginAnswer = c.login;
        fresh->requestAnswer = c.request;
        game.game().context().social = fresh;
        dismissAlerts();
        openSingleBattle();
        game.tapObject("shareButton");
        game.advance(3000);
        EXPECT_EQ(fresh->callsOf("request").size(), c.requests);
        EXPECT_EQ(alertMessages(), c.alerts);
        // The screen is usable again whatever the network said.
        EXPECT_EQ(turnState(), "on");
        EXPECT_TRUE(visible("shareButton"));
    }
}

// Only the picture just taken is posted. When it could not be written whole, whatever lies in
// the folder (an older picture, a cut file) stays there and the player hears that it failed.
TEST_F(Share, ACaptureNotWrittenWholePostsNothingAndShowsTheFailure) {
    struct Case {
        std::string name;
        std::function<void(const std::filesystem::path& file)> spoil;
    };
    const std::vector<Case> cases{
        {"the file cannot be made",
         [](const auto& file) { std::filesystem::create_directory(file); }},
        {"the disk is full",
         [](const auto& file) { std::filesystem::create_symlink("/dev/full", file); }},
        {"the folder has gone",
         [](const auto& file) { std::filesystem::remove(file.parent_path()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto fresh = std::make_shared<FakeSocialNetwork>(game.engine().device);
        game.game().context().social = fresh;
        dismissAlerts();
        std::filesystem::remove_all(capture()); // a link itself, never what it points to
        std::filesystem::create_directories(game.gameTempDir());
        openSingleBattle();
        c.spoil(capture());
        ASSERT_TRUE(game.tapObject("shareButton"));
        game.advance(3000);
        EXPECT_TRUE(fresh->calls().empty()) << "no login, no post";
        EXPECT_EQ(alertMessages(), std::vector<std::string>{"Something went wrong, try again!"});
        EXPECT_EQ(turnState(), "on");
        EXPECT_TRUE(visible("shareButton"));
    }
}

// The sessions are reported by hand. The handler stays in place after the first one, so two
// reports give two posts. With requestAnswer cleared neither post is answered, hence no alert.
TEST_F(Share, EverySessionReportStartsAPost) {
    openSingleBattle();
    network->loginAnswer.clear();
    network->requestAnswer.clear();
    game.tapObject("shareButton");
    game.advance(1300);
    network->report("session");
    network->report("session");
    game.advance(16);
    EXPECT_EQ(network->callsOf("request").size(), 2u);
    EXPECT_TRUE(alertMessages().empty());
}

// turnState is "off" from the tap until 1300 ms. The second tap at 100 ms still hits the button,
// which is visible until 300, but it neither clicks nor starts another share.
TEST_F(Share, ASecondTapWaitsUntilTheScreenIsGivenBack) {
    openSingleBattle();
    network->loginAnswer.clear();
    game.tapObject("shareButton");
    game.advance(100);
    sounds();
    ASSERT_TRUE(game.tapObject("shareButton"));
    game.advance(1100); // 1200 ms after the first tap; the button is hidden from 300 to 1300
    EXPECT_FALSE(game.tap(240, 295));
    EXPECT_TRUE(sounds().empty());
    game.advance(100);
    EXPECT_EQ(network->callsOf("login").size(), 1u);
    ASSERT_TRUE(std::filesystem::exists(capture()));
    // The file is removed to make a further capture noticeable: a share held back until 1300 ms
    // would write it again at 2100, within the wait that ends at 2300.
    std::filesystem::remove(capture());
    game.advance(1000);
    EXPECT_FALSE(std::filesystem::exists(capture())) << "only one capture for one share";

    // Given back: a second share captures anew and logs in anew.
    ASSERT_TRUE(game.tapObject("shareButton"));
    EXPECT_EQ(sounds(), std::vector<std::string>{"ui-spell.wav"});
    game.advance(800);
    EXPECT_TRUE(std::filesystem::exists(capture()));
    game.advance(500);
    EXPECT_EQ(network->callsOf("login").size(), 2u);
}

TEST_F(Share, MessageAndButtonSoundByScreen) {
    struct Case {
        std::string scene;
        Fields fields;
        // When the screen takes a share tap, in milliseconds after it was opened.
        long long ready;
        std::string message, sound;
    };
    // The result screens put the game mode into the message. The record screens use a fixed text,
    // even though the cache was last given "Matchmaking" and open clears nothing, and they click
    // with the menu sound.
    const std::vector<Case> cases{
        {"sprankscr", singleBattle(1, {1, 2, 3, 4}), 5225, kSingleMessage, "ui-spell.wav"},
        {"sprankscr",
         {{"gamemode", "Story"}, {"stage", 7}, {"difficulty", 3}},
         5225,
         "1 Player Story score from Tides of Valor - Clash of the Mystics.",
         "ui-spell.wav"},
        {"mprankscr",
         {{"gamemode", "Direct Link"}, {"mpoutcome", "V"}, {"playerchoice", 1}, {"enemychoice", 2}},
         4425,
         "2 Player Direct Link score from Tides of Valor - Clash of the Mystics.",
         "ui-spell.wav"},
        {"mprankscr",
         {{"gamemode", "Matchmaking"}, {"mpoutcome", "D"}},
         4425,
         "2 Player Matchmaking score from Tides of Valor - Clash of the Mystics.",
         "ui-spell.wav"},
        {"statrankscr",
         {},
         500,
         "1 Player records from Tides of Valor - Clash of the Mystics.",
         "ui-menusel.wav"},
        {"mpstatrankscr",
         {},
         500,
         "2 Player records from Tides of Valor - Clash of the Mystics.",
         "ui-menusel.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        auto fresh = std::make_shared<FakeSocialNetwork>(game.engine().device);
        game.game().context().social = fresh;
        dismissAlerts();
        open(c.scene, c.fields);
        advanceTo(c.ready);
        sounds();
        ASSERT_TRUE(game.tapObject("shareButton"));
        EXPECT_EQ(sounds(), std::vector<std::string>{c.sound});
        // The post and its alert come a frame or two after the login.
        game.advance(1400);
        const auto requests = fresh->callsOf("request");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(std::get<std::string>(requests[0].parameters.at("message")), c.message);
    }
}

// The screen is taken twice, once as the player sees it and once as the share writes it 800 ms
// after the tap. The two must differ at each control and at the watermark, while a patch at the
// top centre must match pixel for pixel.
TEST_F(Share, ThePictureShowsTheWatermarkAndNotTheControls) {
    struct Case {
        std::string scene;
        Fields fields;
        long long ready;
        std::vector<std::pair<int, int>> controls; // centres of 136 x 48 buttons
    };
    // The record screen has three buttons, and all of them have to vanish, not just the one
    // tapped.
    const std::vector<Case> cases{
        {"sprankscr", singleBattle(2, {612, 250, 5, 301}), 5225, {{240, 295}}},
        {"statrankscr", {}, 500, {{100, 295}, {240, 295}, {380, 295}}},
        {"mprankscr", {{"mpoutcome", "V"}}, 4425, {{240, 295}}},
    };
    // No alert may come over the screen between the two pictures.
    network->loginAnswer.clear();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        dismissAlerts();
        open(c.scene, c.fields);
        advanceTo(c.ready);
        const auto before = game.tempDir() / "before.png";
        ASSERT_EQ(game.command("screenshot " + before.string())["file"], before.string());
        ASSERT_TRUE(game.tapObject("shareButton"));
        game.advance(800);
        Picture shot(before), posted(capture());
        ASSERT_TRUE(shot.loaded());
        ASSERT_TRUE(posted.loaded());
        for (const auto& [x, y] : c.controls)
            EXPECT_TRUE(posted.differsAround(shot, x, y, 136, 48)) << "control at " << x;
        EXPECT_TRUE(posted.differsAround(shot, 400, 265, 150, 40)) << "watermark";
        // The rest of the screen is as it was.
        EXPECT_FALSE(posted.differsAround(shot, 240, 40, 160, 40));
        // Runs the share to its end at 1300 ms, so that its last step does not fall into the next
        // case's screen.
        game.advance(500);
    }
}

// The login is answered once the screen that asked for it has been left: OK at 1300 ms, then 1000
// ms of fade, then the title. Posting and the alert must therefore not depend on that screen still
// being shown.
TEST_F(Share, AlertsStillComeAfterTheScreenIsLeft) {
    openSingleBattle();
    network->loginAnswer.clear();
    game.tapObject("shareButton");
    game.advance(1300);
    ASSERT_TRUE(game.tapObject("okHitZone"));
    game.advance(1100);
    ASSERT_EQ(game.scene(), "titlescreen");
    network->report("session");
    game.advance(50);
    EXPECT_EQ(network->callsOf("request").size(), 1u);
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"Image posted!"});
}

// The real Graph API client, with a local server in place of the network.
class ShareOverHttp : public Share {
  protected:
    void useServer(const std::string& apiBase, const std::string& token) {
        social::SocialNetworkSettings settings;
        settings.apiBase = apiBase;
        settings.applicationId = appId();
        settings.accessToken = token;
        settings.requestTimeout = std::chrono::milliseconds(3000);
        game.game().context().social = std::make_shared<social::GraphSocialNetwork>(
            settings, game.engine().device, social::OpenUrl{});
    }
    // Runs frames until an alert shows, for at most a few seconds of real time.
    bool waitForAlert() {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (game.engine().device.alerts().empty()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            game.advance(16);
        }
        return true;
    }
    static constexpr const char* kToken = "EAAB-not-a-real-token-42";
    social::testkit::LocalHttpServer server;
};

TEST_F(ShareOverHttp, TheCaptureTravelsAsTheMultipartSource) {
    useServer(server.baseUrl(), kToken);
    openSingleBattle();
    game.tapObject("shareButton");
    game.advance(1300);
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"Image posted!"});
    const auto raw = server.requests();
    ASSERT_EQ(raw.size(), 1u);
    const auto request = social::testkit::parseRequest(raw[0]);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/me/photos");
    EXPECT_EQ(request.headers.at("authorization"), std::string("Bearer ") + kToken);
    // The picture part has to equal the file on disk byte for byte; binary mode keeps newline
    // translation out of the comparison.
    std::ifstream file(capture(), std::ios::binary);
    const std::string png{std::istreambuf_iterator<char>(file), {}};
    // The checks in the loop run only for parts that arrive, so the flags catch a part that is
    // missing.
    bool sawSource = false, sawMessage = false;
    for (const auto& part : social::testkit::parseMultipart(request)) {
        if (part.name == "source") {
            sawSource = true;
            EXPECT_EQ(part.filename, "tovss.png");
            EXPECT_EQ(part.content, png);
        } else if (part.name == "message") {
            sawMessage = true;
            EXPECT_EQ(part.content, kSingleMessage);
        }
    }
    EXPECT_TRUE(sawSource);
    EXPECT_TRUE(sawMessage);
}

// The failures occur at different points: an error status after the request has arrived, a
// connection that cannot be made, and an empty token, with which the server gets no request. All
// three end in the same alert, shown once.
TEST_F(ShareOverHttp, FailuresShowOneAlert) {
    struct Case {
        std::string name;
        int status;
        bool closedPort;
        std::string token;
        size_t requests;
    };
    const std::vector<Case> cases{
        {"server error", 500, false, kToken, 1},
        {"closed port", 200, true, kToken, 0},
        {"no token", 200, false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        social::testkit::LocalHttpServer local;
        local.answerWith(c.status);
        useServer(c.closedPort ? "http://127.0.0.1:" + std::to_string(social::testkit::closedPort())
                               : local.baseUrl(),
                  c.token);
        dismissAlerts();
        openSingleBattle();
        game.tapObject("shareButton");
        game.advance(1300);
        ASSERT_TRUE(waitForAlert());
        // Nothing more arrives later.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        game.advance(100);
        EXPECT_EQ(alertMessages(), std::vector<std::string>{"Something went wrong, try again!"});
        EXPECT_EQ(local.requests().size(), c.requests);
    }
}

} // namespace
} // namespace tov::test
