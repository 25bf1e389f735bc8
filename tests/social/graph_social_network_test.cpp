#include "social/graph_social_network.h"
#include "tests/social/local_http_server.h"
#include "tests/support/captured_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace tov::social {
namespace {

using namespace std::chrono_literals;
using testkit::closedPort;
using testkit::FormPart;
using testkit::LocalHttpServer;
using testkit::parseMultipart;
using testkit::parseRequest;

constexpr const char* kToken = "EAAB-secret-token-7f3a";
constexpr const char* kAppId = "4242";
constexpr auto kDeadline = 5s;

// Stands in for the engine: collects what workers post and runs it when the test says, on the
// test's own thread.
class CollectingQueue final : public MainThreadQueue {
  public:
    void post(std::function<void()> task) override {
        {
            std::lock_guard lock(mutex_);
            pending_.push_back(std::move(task));
            ++posted_;
        }
        changed_.notify_all();
    }

    bool waitForPosted(size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kDeadline, [&] { return posted_ >= count; });
    }

    size_t posted() {
        std::lock_guard lock(mutex_);
        return posted_;
    }

    void runPosted() {
        std::deque<std::function<void()>> tasks;
        {
            std::lock_guard lock(mutex_);
            tasks.swap(pending_);
        }
        for (auto& task : tasks) {
            task();
        }
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> pending_;
    size_t posted_ = 0;
};

class GraphSocialNetworkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/tov-social-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        tempDir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(tempDir); }

    SocialNetworkSettings settings() const {
        SocialNetworkSettings settings;
        settings.apiBase = server.baseUrl();
        settings.applicationId = kAppId;
        settings.accessToken = kToken;
        settings.requestTimeout = kDeadline;
        return settings;
    }

    std::unique_ptr<GraphSocialNetwork> makeNetwork(SocialNetworkSettings settings,
                                                    OpenUrl openUrl = {}) {
        return std::make_unique<GraphSocialNetwork>(std::move(settings), queue, std::move(openUrl));
    }

    ResultHandler handler() {
        return [this](const Result& result) {
            results.push_back(result);
            handlerThreads.push_back(std::this_thread::get_id());
        };
    }

    // Waits for `count` more results to be posted, checks none reached the handler any other
    // way, and hands them over here, as the engine would between events.
    void deliver(size_t count) {
        const size_t before = results.size();
        ASSERT_TRUE(queue.waitForPosted(before + count)) << "no result within the deadline";
        ASSERT_EQ(results.size(), before) << "a result bypassed the main-thread queue";
        queue.runPosted();
        ASSERT_EQ(results.size(), before + count);
        for (const auto& thread : handlerThreads) {
            EXPECT_EQ(thread, std::this_thread::get_id());
        }
    }

    void logIn(GraphSocialNetwork& network) {
        network.login(kAppId, kPermissions, handler());
        deliver(1);
        ASSERT_EQ(results.back().type, kSession);
    }

    // Stops the worker, then checks nothing was posted beyond what the test handed over.
    void expectNoFurtherResults(std::unique_ptr<GraphSocialNetwork>& network) {
        network.reset();
        EXPECT_EQ(queue.posted(), results.size());
    }

    std::string writePicture() const {
        // Bytes a careless form encoder would mangle: a NUL, line breaks, a fake boundary.
        const std::string bytes = std::string("\x89PNG\r\n\x1a\n\0\r\n--x\r\n", 15) + "IEND";
        std::ofstream(std::filesystem::path(tempDir) / kCaptureFile, std::ios::binary) << bytes;
        return bytes;
    }

    static const FormPart* part(const std::vector<FormPart>& parts, const std::string& name) {
        for (const auto& part : parts) {
            if (part.name == name) {
                return &part;
            }
        }
        return nullptr;
    }

    LocalHttpServer server;
    CollectingQueue queue;
    std::string tempDir;
    std::vector<Result> results;
    std::vector<std::thread::id> handlerThreads;
};

TEST_F(GraphSocialNetworkTest, PhotoPostIsOneMultipartRequestWithTheFourFields) {
    const std::string picture = writePicture();
    const std::string message = "1 Player Single Battle score from Tides of Valor - Clash of "
                                "the Mystics.";
    auto network = makeNetwork(settings());
    logIn(*network);

    network->request(kPhotoPath, kPhotoMethod, photoPostParameters(message, tempDir, kAppId));
    deliver(1);
    EXPECT_EQ(results.back().type, kRequest);
    EXPECT_EQ(results.back().httpStatus, 200);
    EXPECT_EQ(results.back().response, R"({"id":"1"})");
    expectNoFurtherResults(network);

    const auto raw = server.requests();
    ASSERT_EQ(raw.size(), 1u);
    const auto request = parseRequest(raw[0]);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/me/photos");
    EXPECT_EQ(request.headers.at("authorization"), std::string("Bearer ") + kToken);
    EXPECT_EQ(request.body.find(kToken), std::string::npos);

    const auto parts = parseMultipart(request);
    std::multiset<std::string> names;
    for (const auto& each : parts) {
        names.insert(each.name);
    }
    EXPECT_EQ(names, (std::multiset<std::string>{"message", "privacy", "source", "tags"}));
    ASSERT_NE(part(parts, "message"), nullptr);
    EXPECT_EQ(part(parts, "message")->content, message);
    ASSERT_NE(part(parts, "privacy"), nullptr);
    EXPECT_EQ(part(parts, "privacy")->content, R"({"value":"EVERYONE"})");
    ASSERT_NE(part(parts, "tags"), nullptr);
    EXPECT_EQ(part(parts, "tags")->content, kAppId);
    const FormPart* source = part(parts, "source");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->filename, "tovss.png");
    EXPECT_EQ(source->contentType, "image/png");
    EXPECT_EQ(source->content, picture);
}

TEST_F(GraphSocialNetworkTest, ApiBaseMayCarryAVersionAndTrailingSlash) {
    writePicture();
    const struct {
        std::string suffix;
        std::string target;
    } cases[] = {
        {"", "/me/photos"},
        {"/", "/me/photos"},
        {"/v19.0", "/v19.0/me/photos"},
    };
    size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suffix);
        SocialNetworkSettings custom = settings();
        custom.apiBase += c.suffix;
        auto network = makeNetwork(custom);
        logIn(*network);
        network->request(kPhotoPath, kPhotoMethod, photoPostParameters("m", tempDir, kAppId));
        deliver(1);
        EXPECT_EQ(results.back().type, kRequest);
        ASSERT_EQ(server.requests().size(), ++sent);
        EXPECT_EQ(parseRequest(server.requests().back()).target, c.target);
    }
}

TEST_F(GraphSocialNetworkTest, OnlyA2xxAnswerCountsAsPosted) {
    writePicture();
    const struct {
        int status;
        const char* kind;
    } cases[] = {{200, kRequest}, {201, kRequest}, {302, kError}, {404, kError}, {500, kError}};
    auto network = makeNetwork(settings());
    logIn(*network);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        server.answerWith(c.status);
        network->request(kPhotoPath, kPhotoMethod, photoPostParameters("m", tempDir, kAppId));
        deliver(1);
        EXPECT_EQ(results.back().type, c.kind);
        EXPECT_EQ(results.back().httpStatus, c.status);
    }
    expectNoFurtherResults(network);
}

TEST_F(GraphSocialNetworkTest, ClosedPortGivesOneFailure) {
    writePicture();
    SocialNetworkSettings unreachable = settings();
    unreachable.apiBase = "http://127.0.0.1:" + std::to_string(closedPort());
    auto network = makeNetwork(unreachable);
    logIn(*network);
    network->request(kPhotoPath, kPhotoMethod, photoPostParameters("m", tempDir, kAppId));
    deliver(1);
    EXPECT_TRUE(isFailure(results.back()));
    EXPECT_EQ(results.back().httpStatus, 0);
    EXPECT_FALSE(results.back().error.empty());
    expectNoFurtherResults(network);
}

TEST_F(GraphSocialNetworkTest, MissingPictureFailsWithoutAnyRequest) {
    auto network = makeNetwork(settings());
    logIn(*network);
    network->request(kPhotoPath, kPhotoMethod, photoPostParameters("m", tempDir, kAppId));
    deliver(1);
    EXPECT_TRUE(isFailure(results.back()));
    EXPECT_NE(results.back().error.find("tovss.png"), std::string::npos);
    expectNoFurtherResults(network);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(GraphSocialNetworkTest, LoginNeedsATokenAndAnApplicationId) {
    const struct {
        std::string token;
        std::string appId;
        const char* kind;
    } cases[] = {
        {kToken, kAppId, kSession},
        {"", kAppId, kNoToken},
        {kToken, "", kError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        SocialNetworkSettings custom = settings();
        custom.accessToken = c.token;
        auto network = makeNetwork(custom);
        network->login(c.appId, kPermissions, handler());
        deliver(1);
        EXPECT_EQ(results.back().type, c.kind);
        expectNoFurtherResults(network);
    }
}

TEST_F(GraphSocialNetworkTest, WithoutATokenNothingReachesTheServer) {
    writePicture();
    SocialNetworkSettings noToken = settings();
    noToken.accessToken.clear();
    auto network = makeNetwork(noToken);
    network->login(kAppId, kPermissions, handler());
    deliver(1);
    EXPECT_EQ(results.back().type, kNoToken);

    // A caller that posts anyway is refused the same way.
    network->request(kPhotoPath, kPhotoMethod, photoPostParameters("m", tempDir, kAppId));
    deliver(1);
    EXPECT_EQ(results.back().type, kNoToken);
    expectNoFurtherResults(network);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(GraphSocialNetworkTest, TheTokenNeverReachesTheLogOrTheResults) {
    writePicture();
    tov::testkit::CapturedProcessLog captured;
    {
        // A server that echoes the token in its error answer.
        server.answerWith(500, std::string(R"({"error":{"message":"token )") + kToken +
                                   R"( has expired"}})");
        auto network = makeNetwork(settings(), [](const std::string&) { return false; });
        logIn(*network);
        network->request(kPhotoPath, kPhotoMethod, photoPostParameters("m", tempDir, kAppId));
        network->request(kPhotoPath, kPhotoMethod,
                         photoPostParameters("m", tempDir + "/gone", kAppId));
        network->showDialog(kRequestDialog, {{"message", "hi"}});
        deliver(3);

        SocialNetworkSettings unreachable = settings();
        unreachable.apiBase = "http://127.0.0.1:" + std::to_string(closedPort());
        auto offline = makeNetwork(unreachable);
        logIn(*offline);
        offline->request(kPhotoPath, kPhotoMethod, photoPostParameters("m", tempDir, kAppId));
        deliver(1);
    }
    const std::string log = captured.text();

    EXPECT_EQ(log.find(kToken), std::string::npos) << log;
    // The failures were logged, with the echoed token blanked out.
    EXPECT_NE(log.find("HTTP 500: token *** has expired"), std::string::npos) << log;
    EXPECT_NE(log.find("cannot read the picture"), std::string::npos) << log;
    EXPECT_NE(log.find("browser could not be opened"), std::string::npos) << log;
    for (const auto& result : results) {
        EXPECT_EQ(result.error.find(kToken), std::string::npos) << result.error;
    }
}

TEST_F(GraphSocialNetworkTest, DialogOpensTheRequestDialogAddress) {
    const std::string challenge =
        "I challenge you to a duel! Come play with me in Tides of Valor - Clash of the Mystics!";
    const std::string encoded = "I%20challenge%20you%20to%20a%20duel%21%20Come%20play%20with%20me%"
                                "20in%20Tides%20of%20Valor%20-%20Clash%20of%20the%20Mystics%21";
    const struct {
        std::string dialogBase;
        Parameters parameters;
        std::string url;
    } cases[] = {
        {SocialNetworkSettings{}.dialogBase,
         {{"message", challenge}},
         "https://www.facebook.com/dialog/apprequests?app_id=4242&message=" + encoded},
        {"https://m.example.test/",
         {{"message", "a&b=c"}, {"data", "x y"}},
         "https://m.example.test/dialog/apprequests?app_id=4242&data=x%20y&message=a%26b%3Dc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialogBase);
        SocialNetworkSettings custom = settings();
        custom.dialogBase = c.dialogBase;
        std::vector<std::string> opened;
        auto network = makeNetwork(custom, [&](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        logIn(*network);
        network->showDialog(kRequestDialog, c.parameters);
        deliver(1);
        EXPECT_EQ(results.back().type, kRequest);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], c.url);
        EXPECT_EQ(opened[0].find(kToken), std::string::npos);
        expectNoFurtherResults(network);
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(GraphSocialNetworkTest, DialogFailsWhenNoBrowserOpens) {
    const struct {
        const char* name;
        OpenUrl openUrl;
    } cases[] = {
        {"browser refuses", [](const std::string&) { return false; }},
        {"no browser service", OpenUrl{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto network = makeNetwork(settings(), c.openUrl);
        logIn(*network);
        network->showDialog(kRequestDialog, {{"message", "hi"}});
        deliver(1);
        EXPECT_EQ(results.back().type, kError);
        expectNoFurtherResults(network);
    }
}

TEST_F(GraphSocialNetworkTest, RequestsRunInTheOrderMade) {
    writePicture();
    auto network = makeNetwork(settings());
    logIn(*network);
    const std::vector<std::string> messages = {"one", "two", "three"};
    for (const auto& message : messages) {
        network->request(kPhotoPath, kPhotoMethod, photoPostParameters(message, tempDir, kAppId));
    }
    deliver(messages.size());
    const auto raw = server.requests();
    ASSERT_EQ(raw.size(), messages.size());
    for (size_t i = 0; i < messages.size(); ++i) {
        SCOPED_TRACE(i);
        const auto parts = parseMultipart(parseRequest(raw[i]));
        ASSERT_NE(part(parts, "message"), nullptr);
        EXPECT_EQ(part(parts, "message")->content, messages[i]);
        // Results come back in the same order: the server numbers its answers.
        EXPECT_EQ(results[i + 1].response, R"({"id":")" + std::to_string(i + 1) + R"("})");
    }
}

TEST_F(GraphSocialNetworkTest, DestroyingAbortsTheRequestInFlightSilently) {
    writePicture();
    SocialNetworkSettings slow = settings();
    slow.requestTimeout = 60s; // only the abort can end this request in time
    auto network = makeNetwork(slow);
    logIn(*network);
    server.holdAnswers();
    network->request(kPhotoPath, kPhotoMethod, photoPostParameters("m", tempDir, kAppId));
    network->request(kPhotoPath, kPhotoMethod, photoPostParameters("queued", tempDir, kAppId));
    ASSERT_TRUE(server.waitForRequests(1, kDeadline));

    // Destruction must not wait for the held answer; release it only after the deadline.
    auto destroyed = std::async(std::launch::async, [&] { network.reset(); });
    const bool inTime = destroyed.wait_for(kDeadline) == std::future_status::ready;
    server.releaseAnswers();
    destroyed.get();
    EXPECT_TRUE(inTime) << "destruction waited for the server";
    EXPECT_EQ(queue.posted(), results.size());
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(GraphSocialNetworkTest, CallsBeforeLoginAreIgnored) {
    writePicture();
    std::vector<std::string> opened;
    auto network = makeNetwork(settings(), [&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    tov::testkit::CapturedProcessLog captured;
    network->request(kPhotoPath, kPhotoMethod, photoPostParameters("early", tempDir, kAppId));
    network->showDialog(kRequestDialog, {{"message", "early"}});
    const std::string log = captured.text();
    EXPECT_NE(log.find("log in first"), std::string::npos) << log;
    EXPECT_TRUE(opened.empty());

    // Requests run in order, so an early one that slipped through would arrive first.
    logIn(*network);
    network->request(kPhotoPath, kPhotoMethod, photoPostParameters("late", tempDir, kAppId));
    deliver(1);
    expectNoFurtherResults(network);
    const auto raw = server.requests();
    ASSERT_EQ(raw.size(), 1u);
    const auto parts = parseMultipart(parseRequest(raw[0]));
    ASSERT_NE(part(parts, "message"), nullptr);
    EXPECT_EQ(part(parts, "message")->content, "late");
}

TEST_F(GraphSocialNetworkTest, TheTokenTravelsOnlyEncryptedOrToThisMachine) {
    writePicture();
    const std::string port = server.baseUrl().substr(server.baseUrl().rfind(':'));
    const struct {
        std::string apiBase;
        const char* kind;
    } cases[] = {
        {"http://localhost" + port, kRequest},
        {"HTTP://LocalHost" + port, kRequest},
        {"http://graph.example.com", kError},
        {"ftp://127.0.0.1" + port, kError},
        {"not a url", kError},
        // Names that read as this machine to one parser and another host to the next.
        {"http://127.0.0.1" + port + "@graph.example.com", kError},
        {"http://127.0.0.1" + port + "\\@graph.example.com", kError},
        {"http://localhost.graph.example.com" + port, kError},
        {"http://127.0.0.1.graph.example.com" + port, kError},
        {"http://[::1" + port, kError},
        {"http://127.0.0.1:http", kError},
    };
    size_t allowed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.apiBase);
        SocialNetworkSettings custom = settings();
        custom.apiBase = c.apiBase;
        auto network = makeNetwork(custom);
        logIn(*network);
        network->request(kPhotoPath, kPhotoMethod, photoPostParameters("m", tempDir, kAppId));
        deliver(1);
        EXPECT_EQ(results.back().type, c.kind);
        if (c.kind == kRequest)
            ++allowed;
    }
    EXPECT_EQ(server.requests().size(), allowed);
}

TEST_F(GraphSocialNetworkTest, MethodDecidesHowParametersTravel) {
    writePicture();
    const struct {
        std::string method;
        Parameters parameters;
        const char* kind;
        std::string target; // empty when nothing may be sent
    } cases[] = {
        {"GET", {{"fields", "id,name"}}, kRequest, "/me?fields=id%2Cname"},
        {"GET", {{"source", PictureFile{tempDir, kCaptureFile, "image", kAppId}}}, kError, ""},
        {"DELETE", {}, kError, ""},
    };
    auto network = makeNetwork(settings());
    logIn(*network);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        const size_t before = server.requests().size();
        network->request("me", c.method, c.parameters);
        deliver(1);
        EXPECT_EQ(results.back().type, c.kind);
        const auto raw = server.requests();
        if (c.target.empty()) {
            EXPECT_EQ(raw.size(), before);
            continue;
        }
        ASSERT_EQ(raw.size(), before + 1);
        const auto request = parseRequest(raw.back());
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.target, c.target);
        EXPECT_TRUE(request.body.empty());
    }
}

} // namespace
} // namespace tov::social
