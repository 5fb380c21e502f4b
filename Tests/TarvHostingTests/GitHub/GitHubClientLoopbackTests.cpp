// The whole hosting client over the real HTTP client, against a stand-in of
// the hosting service on 127.0.0.1.

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "Support/FakeHostingServer.hpp"
#include "Support/TestClock.hpp"
#include "TarvCore/Concurrency/CancellationError.hpp"
#include "TarvCore/Rules/DeviceFlowPoller.hpp"
#include "TarvHosting/GitHub/GitHubClientLive.hpp"
#include "TarvHosting/GitHub/LooseJSON.hpp"
#include "TarvHostingTests/HostingErrors.hpp"
#include "TarvSystem/Network/CurlHTTPClient.hpp"

namespace tarv::hosting {
namespace {

using core::HostingError;
using test::hostingErrorOf;
using testing::FakeHostingServer;
using testing::LoopbackHTTPServer;
using testing::TestClock;

// The server on 127.0.0.1 always answers: a request limit past the test's
// own timeout lets a loaded machine slow a test down but never fail it.
constexpr int requestLimitSeconds = 3600;

// Members are built in the order they are declared, so the server exists and is listening before
// the client reads its web and API bases. Each test gets its own server and its own client, so the
// client's ETag cache starts empty in every test.
struct LoopbackTest : ::testing::Test {
    FakeHostingServer server;
    GitHubClientLive client{std::make_shared<system::CurlHTTPClient>(requestLimitSeconds), "test-client-id",
                            server.webBase(), server.apiBase()};

    // Registers "gho_known" as the token of the account "octo". Any token the server does not
    // know, such as "gho_revoked", is answered as an expired session.
    void SetUp() override { server.addAccount("gho_known", "octo", "Octo Cat"); }

    // Returns the server's log in the order the requests arrived, so index 0 is the client's first
    // call in the test.
    std::vector<LoopbackHTTPServer::Request> requests() { return server.http().requests(); }
};

// The code asks for a 5-second interval. The four answers make the poller sleep 5, 5, 10 and 10
// seconds: after "slow_down" every later wait is five seconds longer, and the fourth poll gets the
// token.
TEST_F(LoopbackTest, SignInFromCodeToUser) {
    server.setDeviceCode("dev-9", "WDJB-MJHT", 5, 900);
    server.setTokenAnswers({"authorization_pending", "slow_down", "authorization_pending", "token:gho_new"});
    server.addAccount("gho_new", "newbie", std::nullopt);

    const core::DeviceCode code = client.requestDeviceCode({});
    // The verification address is the server's web base plus "/login/device", not an address taken
    // from the service's usual host.
    EXPECT_EQ(code, (core::DeviceCode{"dev-9", "WDJB-MJHT", server.webBase() + "/login/device", 5, 900}));

    TestClock clock;
    const auto status = core::DeviceFlowPoller::waitForToken(client, clock, code, {});
    ASSERT_EQ(status, core::DeviceTokenStatus::authorized("gho_new"));
    // The fake clock only records the sleeps, so the test runs at once but still checks the waits
    // the poller asked for.
    EXPECT_EQ(clock.sleeps(), (std::vector<std::chrono::milliseconds>{std::chrono::seconds(5), std::chrono::seconds(5),
                                                                      std::chrono::seconds(10),
                                                                      std::chrono::seconds(10)}));
    EXPECT_EQ(client.currentUser("gho_new", {}), (core::GitHubUser{"newbie", std::nullopt}));

    const auto sent = requests();
    // Six requests: the device-code POST, four token polls, and the user lookup at index 5.
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].path, "/login/device/code");
    // The scope "repo read:org" is form-encoded: the space becomes %20 and the colon %3A.
    EXPECT_EQ(sent[0].body, "client_id=test-client-id&scope=repo%20read%3Aorg");
    EXPECT_EQ(sent[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(sent[0].header("Accept"), "application/json");
    EXPECT_EQ(sent[1].body,
              "client_id=test-client-id&device_code=dev-9&grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Adevice_code");
    EXPECT_EQ(sent[5].path, "/api/user");
    EXPECT_EQ(sent[5].header("Authorization"), "Bearer gho_new");
    EXPECT_EQ(sent[5].header("X-GitHub-Api-Version"), "2022-11-28");
    EXPECT_EQ(sent[5].header("User-Agent"), "Tarv");
}

// Every case gets a fresh server with a 1-second interval and a 3-second lifetime, so that the
// polls it counts start from zero. The fixture's server is used only for the wrong-client-id check
// after the loop.
TEST_F(LoopbackTest, SignInEndings) {
    struct Case {
        std::vector<std::string> answers;
        core::DeviceTokenStatus expected;
        std::size_t polls;
    };
    const Case cases[] = {
        {{"authorization_pending", "access_denied"}, core::DeviceTokenStatus::denied(), 2},
        {{"expired_token"}, core::DeviceTokenStatus::expired(), 1},
        // Pending (or slow-down) until the code's lifetime of 3 seconds is used.
        {{"authorization_pending"}, core::DeviceTokenStatus::expired(), 3},
        {{"slow_down"}, core::DeviceTokenStatus::expired(), 2},
    };
    for (const Case& c : cases) {
        FakeHostingServer fresh;
        fresh.setDeviceCode("d", "u", 1, 3);
        fresh.setTokenAnswers(c.answers);
        GitHubClientLive signIn(std::make_shared<system::CurlHTTPClient>(requestLimitSeconds), "test-client-id",
                                fresh.webBase(), fresh.apiBase());
        TestClock clock;
        clock.limitSleeps(10);
        EXPECT_EQ(core::DeviceFlowPoller::waitForToken(signIn, clock, signIn.requestDeviceCode({}), {}), c.expected)
            << c.answers.front();
        // One device-code request, plus one request for each token poll in the case.
        EXPECT_EQ(fresh.http().requestCount(), 1 + c.polls) << c.answers.front();
    }

    // The server now expects another client id, so this client's request is refused with a 400.
    // Its message becomes the text of the error.
    server.setClientID("another-app");
    EXPECT_EQ(hostingErrorOf([&] { client.requestDeviceCode({}); }),
              HostingError::http(400, "The client_id passed is incorrect."));
}

// In wait mode the clock's sleeps block until the test advances it. After one advance the first
// poll runs and the poller sleeps again. The stop then has to end that second sleep, because the
// clock is never advanced past it.
TEST_F(LoopbackTest, CancellingTheSignInStopsPollingAtOnce) {
    server.setDeviceCode("d", "u", 5, 900);
    server.setTokenAnswers({"authorization_pending"});
    TestClock clock(TestClock::SleepMode::wait);
    std::stop_source stop;
    const core::DeviceCode code = client.requestDeviceCode({});
    auto waiting = std::async(std::launch::async,
                              [&] { return core::DeviceFlowPoller::waitForToken(client, clock, code, stop.get_token()); });
    ASSERT_TRUE(clock.waitForSleepers(1));
    clock.advance(std::chrono::seconds(5));
    ASSERT_TRUE(clock.waitForSleeps(2));
    ASSERT_TRUE(clock.waitForSleepers(1));
    stop.request_stop();
    waiting.wait();
    // The cancelled wait throws rather than returning a status, and no second poll is sent.
    EXPECT_THROW(waiting.get(), core::CancellationError);
    EXPECT_EQ(server.http().requestCount(), 2u);  // the code and one poll
}

// The second identical call carries If-None-Match with the stored tag. The server answers 304, and
// the client returns the cached list, which equals the first answer.
TEST_F(LoopbackTest, ConditionalRequestsThroughTheCache) {
    server.setPullRequests("octo/tool", {core::PullRequest{12, "Add a thing", "ana", "feature/thing", false, true,
                                                           1714564800, "0123abcd"},
                                         core::PullRequest{11, "From a fork", "bo", "patch-1", true, false, 0, "ff"}});
    const auto first = client.pullRequests("octo", "tool", "gho_known", {});
    const auto second = client.pullRequests("octo", "tool", "gho_known", {});
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], (core::PullRequest{12, "Add a thing", "ana", "feature/thing", false, true, 1714564800,
                                           "0123abcd"}));
    EXPECT_TRUE(first[1].isFromFork);
    EXPECT_EQ(second, first);
    EXPECT_EQ(server.notModifiedCount(), 1u);
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 2u);
    // The first request carries the query open state, sorted by updated time in descending order,
    // 100 per page, and no If-None-Match header.
    EXPECT_EQ(sent[0].target, "/api/repos/octo/tool/pulls?state=open&sort=updated&direction=desc&per_page=100");
    EXPECT_EQ(sent[0].header("If-None-Match"), std::nullopt);
    EXPECT_TRUE(sent[1].header("If-None-Match").has_value());

    // The answer changed: a full answer again, and the cache follows it.
    server.setPullRequests("octo/tool", {});
    // The changed list no longer matches the stored tag, so a full answer comes back and replaces
    // the cache entry. The next call is then a second 304 served from that entry.
    EXPECT_TRUE(client.pullRequests("octo", "tool", "gho_known", {}).empty());
    EXPECT_TRUE(client.pullRequests("octo", "tool", "gho_known", {}).empty());
    EXPECT_EQ(server.notModifiedCount(), 2u);
}

// 230 rows at 100 per page take three requests of 100, 100 and 30 rows. The pages are joined in
// order into one list equal to the rows set on the server.
TEST_F(LoopbackTest, RepositoriesAcrossPages) {
    std::vector<core::GitHubRepository> rows;
    for (int i = 0; i < 230; ++i) {
        rows.push_back(core::GitHubRepository{"octo/r" + std::to_string(i), i % 3 == 0,
                                              server.webBase() + "/octo/r" + std::to_string(i) + ".git", i % 7 == 0});
    }
    server.setRepositories(rows);
    EXPECT_EQ(client.repositories("gho_known", {}), rows);
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].target, "/api/user/repos?sort=pushed&per_page=100&page=3");
}

TEST_F(LoopbackTest, ChecksOfARef) {
    // The summary {2,2,2} groups the success run with the success status, the failure run with the
    // error status, and the completed run without a conclusion with the run in progress.
    server.setCheckRuns("octo/tool", "feature/x y", {{"completed", "success"}, {"completed", std::nullopt},
                                                    {"in_progress", std::nullopt}, {"completed", "failure"}});
    server.setStatuses("octo/tool", "feature/x y", {"success", "error"});
    EXPECT_EQ(client.checks("octo", "tool", "feature/x y", "gho_known", {}), (core::CheckSummary{2, 2, 2}));
    // The ref "feature/x y" keeps its slash in the path, and only its space is percent-encoded.
    EXPECT_EQ(requests().at(0).path, "/api/repos/octo/tool/commits/feature/x%20y/check-runs");
    // No such commit: nothing to count, no error.
    EXPECT_EQ(client.checks("octo", "tool", "unknown", "gho_known", {}), core::CheckSummary{});
}

TEST_F(LoopbackTest, CreateRepositoryAndItsServiceMessages) {
    const auto created = client.createRepository("tool", "A tool", true, "gho_known", {});
    EXPECT_EQ(created, (core::GitHubRepository{"octo/tool", true, server.webBase() + "/octo/tool.git", false}));
    // The JSON body is compact with sorted keys, and auto_init is always sent as false.
    EXPECT_EQ(requests().at(0).body, R"({"auto_init":false,"description":"A tool","name":"tool","private":true})");
    EXPECT_EQ(requests().at(0).header("Content-Type"), "application/json");
    // A second create with the same name is refused with 422. The error text is the service's
    // message and each message in its errors list, joined by ": ". Only the first repository
    // exists on the server afterwards.
    EXPECT_EQ(hostingErrorOf([&] { client.createRepository("tool", "", false, "gho_known", {}); }),
              HostingError::http(422, "Repository creation failed.: name already exists on this account"));
    EXPECT_EQ(server.createdRepositories(), std::vector<std::string>{"octo/tool"});
}

TEST_F(LoopbackTest, FailuresOfTheService) {
    // Unknown token: the session expired.
    EXPECT_EQ(hostingErrorOf([&] { client.currentUser("gho_revoked", {}); }), HostingError::unauthorized());
    EXPECT_EQ(hostingErrorOf([&] { client.repositories("gho_revoked", {}); }), HostingError::unauthorized());

    server.override("GET", "/api/repos/octo/private/pulls",
                    LoopbackHTTPServer::Response::json(403, R"({"message":"Must have admin rights to Repository."})"));
    EXPECT_EQ(hostingErrorOf([&] { client.pullRequests("octo", "private", "gho_known", {}); }),
              HostingError::forbidden("Must have admin rights to Repository."));

    // A 403 counts as rate limiting only when X-RateLimit-Remaining is "0". The earlier 403 has no
    // such header and keeps its message as forbidden.
    server.override("GET", "/api/user",
                    LoopbackHTTPServer::Response::json(403, R"({"message":"API rate limit exceeded"})")
                        .with("X-RateLimit-Remaining", "0"));
    EXPECT_EQ(hostingErrorOf([&] { client.currentUser("gho_known", {}); }), HostingError::rateLimited());

    // A 200 whose JSON is cut short is an invalid response, not an HTTP error.
    server.override("GET", "/api/user", LoopbackHTTPServer::Response::json(200, R"({"login":)"));
    EXPECT_EQ(hostingErrorOf([&] { client.currentUser("gho_known", {}); }), HostingError::invalidResponse());

    // A non-JSON error body is passed through unchanged as the text of the HTTP error.
    server.override("GET", "/api/user/repos", LoopbackHTTPServer::Response::text(502, "<html>Bad gateway</html>",
                                                                                 "text/html"));
    EXPECT_EQ(hostingErrorOf([&] { client.repositories("gho_known", {}); }),
              HostingError::http(502, "<html>Bad gateway</html>"));

    EXPECT_EQ(hostingErrorOf([&] { client.pullRequests("octo", "missing", "gho_known", {}); }),
              HostingError::notFound());
}

// "[{},{},…]" spends three bytes on an element that costs tens once
// parsed: an answer within the byte limit grows hundreds of megabytes. Such
// answers are refused before they are parsed (a list fails as invalid,
// counts come out as none), and however many large answers come, the cache
// keeps no more than its limit of them.
TEST_F(LoopbackTest, AnswersOfCountlessValuesAreRefusedBeforeParsing) {
    using Response = LoopbackHTTPServer::Response;
    std::string objects = "[{}";
    while (objects.size() + 4 < LooseJSON::maxBytes - 64) objects += ",{}";
    objects += "]";
    int tag = 0;
    // Each answer gets its own tag ("1", "2", …), so every one of them is offered to the client's
    // ETag cache under a different tag.
    const auto answer = [&](const std::string& body) {
        return Response::json(200, body).with("ETag", "\"" + std::to_string(++tag) + "\"");
    };
    server.override("GET", "/api/repos/octo/tool/pulls", answer(objects));
    server.override("GET", "/api/user/repos", answer(objects));
    server.override("GET", "/api/repos/octo/tool/commits/main/check-runs", answer(R"({"check_runs":)" + objects + "}"));
    server.override("GET", "/api/repos/octo/tool/commits/main/status", answer(R"({"statuses":)" + objects + "}"));

    EXPECT_EQ(hostingErrorOf([&] { client.pullRequests("octo", "tool", "gho_known", {}); }),
              HostingError::invalidResponse());
    EXPECT_EQ(hostingErrorOf([&] { client.repositories("gho_known", {}); }), HostingError::invalidResponse());
    // The check counts treat the refused bodies as empty and throw nothing, unlike the list
    // decoders above.
    EXPECT_EQ(client.checks("octo", "tool", "main", "gho_known", {}), core::CheckSummary{});
    // Four requests: one each for pulls and repos, and two for checks, which reads both the
    // check-runs and the status endpoints.
    EXPECT_EQ(requests().size(), 4u);
    EXPECT_LE(client.etags().byteCount(), ETagCache::maxBytes);
}

TEST_F(LoopbackTest, AHeaderInjectingTokenNeverReachesTheServer) {
    server.setDeviceCode("d", "u", 1, 900);
    server.setTokenAnswers({"token:gho_1\r\nX-Injected: yes"});
    TestClock clock;
    const auto code = client.requestDeviceCode({});
    // A token carrying CR LF in the poll answer is refused as invalid, so it is never used.
    EXPECT_EQ(hostingErrorOf([&] { core::DeviceFlowPoller::waitForToken(client, clock, code, {}); }),
              HostingError::invalidResponse());
    EXPECT_EQ(hostingErrorOf([&] { client.currentUser("gho_1\r\nX-Injected: yes", {}); }),
              HostingError::unauthorized());
    for (const auto& request : requests()) EXPECT_EQ(request.header("X-Injected"), std::nullopt);
    EXPECT_EQ(requests().size(), 2u);
}

TEST_F(LoopbackTest, NoServerIsANetworkFailure) {
    // The server is destroyed at the end of this block, so its address is taken while nothing
    // listens there any more.
    std::string closedBase;
    {
        FakeHostingServer gone;
        closedBase = gone.apiBase();
    }
    // A 5-second request limit: a refused connection has to come back as a Network error before
    // that limit ends.
    GitHubClientLive offline(std::make_shared<system::CurlHTTPClient>(5), "id", closedBase, closedBase);
    const auto error = hostingErrorOf([&] { offline.currentUser("gho_known", {}); });
    ASSERT_TRUE(error);
    EXPECT_TRUE(std::holds_alternative<HostingError::Network>(error->value)) << error->description();
}

}  // namespace
}  // namespace tarv::hosting
