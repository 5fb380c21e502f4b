/*
 * Tests the decoders that turn hosting-service answers into core values. GitHubJSON::check maps
 * HTTP statuses and bodies to HostingError. The row decoders drop single malformed rows but fail
 * the whole answer when its shape is wrong, while the check and status counters give an empty
 * summary instead of failing. Date parsing, the JSON body writer and path-segment encoding are
 * covered too. LooseJSON's limits on depth, bytes, value count and integer range are checked at
 * their boundaries and through a decoder.
 */
#include "TarvHosting/GitHub/GitHubJSON.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "Support/FakeHostingHTTPClient.hpp"
#include "TarvCore/Errors/HostingError.hpp"
#include "TarvHostingTests/HostingErrors.hpp"

namespace tarv::hosting {
namespace {

using core::HostingError;
using test::hostingErrorOf;
using testing::httpResponse;

// Turns check's throw into a value: nullopt when the response passes, otherwise the HostingError
// it threw.
std::optional<HostingError> checkError(const core::HTTPResponse& response) {
    return hostingErrorOf([&] { GitHubJSON::check(response); });
}

TEST(GitHubJSONCheck, MapsStatusesToErrors) {
    const std::string html = "<html><body>Service down</body></html>";
    struct Case {
        const char* name;
        core::HTTPResponse response;
        std::optional<HostingError> expected;
    };
    // Only 2xx passes. 304 and 100 are HTTP errors with empty text. For 422, each errors entry
    // that has a message is appended with ": ", and "M","E1","E2" gives "M: E1: E2". If any entry
    // is not an object, only the message is kept. With no message at all, the raw body takes its
    // place.
    const Case cases[] = {
        {"200", httpResponse(200, "{}"), std::nullopt},
        {"299", httpResponse(299), std::nullopt},
        {"401", httpResponse(401, R"({"message":"Bad credentials"})"), HostingError::unauthorized()},
        {"403 with message", httpResponse(403, R"({"message":"Resource not accessible by integration"})"),
         HostingError::forbidden("Resource not accessible by integration")},
        {"403 not JSON", httpResponse(403, "<html>no</html>"), HostingError::forbidden("")},
        {"403 message not a string", httpResponse(403, R"({"message":5})"), HostingError::forbidden("")},
        {"403 rate limit spent", httpResponse(403, R"({"message":"API rate limit exceeded"})",
                                              {{"x-ratelimit-remaining", "0"}}),
         HostingError::rateLimited()},
        {"403 rate limit left", httpResponse(403, R"({"message":"nope"})", {{"x-ratelimit-remaining", "10"}}),
         HostingError::forbidden("nope")},
        {"404", httpResponse(404, R"({"message":"Not Found"})"), HostingError::notFound()},
        {"429", httpResponse(429, "slow"), HostingError::rateLimited()},
        {"304", httpResponse(304), HostingError::http(304, "")},
        {"422 with errors",
         httpResponse(422, R"({"message":"M","errors":[{"message":"E1"},{"code":"x"},{"message":"E2"}]})"),
         HostingError::http(422, "M: E1: E2")},
        {"422 errors not all objects", httpResponse(422, R"({"message":"M","errors":[{"message":"E1"},"E2"]})"),
         HostingError::http(422, "M")},
        {"422 object without message", httpResponse(422, R"({"errors":[{"message":"E1"}]})"),
         HostingError::http(422, R"({"errors":[{"message":"E1"}]}: E1)")},
        {"500 HTML", httpResponse(500, html), HostingError::http(500, html)},
        {"100", httpResponse(100), HostingError::http(100, "")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checkError(c.response), c.expected) << c.name;
    }
}

// A name that is not a string becomes nullopt rather than failing the user. The login must be a
// non-empty string with no line feed.
TEST(GitHubJSONUser, DecodesLoginAndOptionalName) {
    EXPECT_EQ(GitHubJSON::user(httpResponse(200, R"({"login":"octo","name":"Octo Cat","id":1})")),
              (core::GitHubUser{"octo", "Octo Cat"}));
    EXPECT_EQ(GitHubJSON::user(httpResponse(200, R"({"login":"octo","name":null})")),
              (core::GitHubUser{"octo", std::nullopt}));
    EXPECT_EQ(GitHubJSON::user(httpResponse(200, R"({"login":"octo","name":42})")),
              (core::GitHubUser{"octo", std::nullopt}));
    for (const char* body : {R"({"name":"x"})", R"({"login":7})", "[]", "", "not json", R"({"login":"a")",
                             R"({"login":""})", R"({"login":"octo\nx"})"}) {
        EXPECT_EQ(hostingErrorOf([&] { GitHubJSON::user(httpResponse(200, body)); }), HostingError::invalidResponse())
            << body;
    }
    // Status is checked before the body, so a 401 is unauthorized even when its body holds a valid
    // user.
    EXPECT_EQ(hostingErrorOf([] { GitHubJSON::user(httpResponse(401, R"({"login":"octo"})")); }),
              HostingError::unauthorized());
}

// A complete pull request whose head and base both sit in "o/r", which makes it not from a fork.
// The extra text is inserted just before the closing brace.
std::string pullJSON(const std::string& extra) {
    return R"({"number":7,"title":"Fix","head":{"ref":"fix","sha":"abc","repo":{"full_name":"o/r"}},)"
           R"("base":{"repo":{"full_name":"o/r"}},"user":{"login":"ana"},"draft":true,)"
           R"("updated_at":"2024-05-01T12:00:00Z")" +
           extra + "}";
}

TEST(GitHubJSONPullRequests, DecodesEveryField) {
    const auto pulls = GitHubJSON::pullRequests(httpResponse(200, "[" + pullJSON("") + "]"));
    ASSERT_EQ(pulls.size(), 1u);
    // Fields in order: number, title, author login, head branch, fork flag, draft, updated_at in
    // epoch seconds, head sha. 1714564800 is the 2024-05-01T12:00:00Z in the JSON.
    EXPECT_EQ(pulls[0], (core::PullRequest{7, "Fix", "ana", "fix", false, true, 1714564800, "abc"}));
}

TEST(GitHubJSONPullRequests, DefaultsAndDroppedRows) {
    const std::string body = "[" +
                             // no title: dropped
                             std::string(R"({"number":1,"head":{"ref":"a"}},)") +
                             // number not an integer: dropped
                             R"({"number":2.0,"title":"t","head":{"ref":"a"}},)" +
                             // head not an object: dropped
                             R"({"number":3,"title":"t","head":"a"},)" +
                             // head branch with a line feed: dropped
                             R"({"number":4,"title":"t","head":{"ref":"a\nb"}},)" +
                             // minimal: defaults
                             R"({"number":5,"title":"t","head":{"ref":"b"}},)" +
                             // number beyond int64: dropped
                             R"({"number":9223372036854775808,"title":"t","head":{"ref":"a"}})" + "]";
    const auto pulls = GitHubJSON::pullRequests(httpResponse(200, body));
    ASSERT_EQ(pulls.size(), 1u);
    // Only row 5 survives. Its defaults are author "?", from a fork (it has no head repository),
    // not a draft, updatedAt 0 and an empty sha. A number must be an integer literal that fits in
    // int64, so 2.0 and 2^63 are both dropped.
    EXPECT_EQ(pulls[0], (core::PullRequest{5, "t", "?", "b", true, false, 0, ""}));
}

// A pull request counts as from a fork unless both head and base name the same repository. The
// match is case-sensitive ("O/r" differs from "o/r"), and a missing or null head repo or a missing
// base repo also counts as a fork.
TEST(GitHubJSONPullRequests, ForkDetection) {
    auto fork = [](const std::string& headRepo, const std::string& baseRepo) {
        const std::string body = R"([{"number":1,"title":"t","head":{"ref":"x")" + headRepo + R"(},"base":{)" +
                                 baseRepo + "}}]";
        return GitHubJSON::pullRequests(httpResponse(200, body)).at(0).isFromFork;
    };
    EXPECT_FALSE(fork(R"(,"repo":{"full_name":"o/r"})", R"("repo":{"full_name":"o/r"})"));
    EXPECT_TRUE(fork(R"(,"repo":{"full_name":"O/r"})", R"("repo":{"full_name":"o/r"})"));
    EXPECT_TRUE(fork(R"(,"repo":null)", R"("repo":{"full_name":"o/r"})"));
    EXPECT_TRUE(fork("", R"("repo":{"full_name":"o/r"})"));
    EXPECT_TRUE(fork(R"(,"repo":{"full_name":"o/r"})", R"("ref":"main")"));
}

TEST(GitHubJSONPullRequests, ShapeErrorsFailWhole) {
    // A single non-object element (the 5) fails the whole list, unlike the rows above, which are
    // dropped one by one. A top-level object, an empty body, a truncated body and null also fail,
    // while "[]" is an empty list.
    for (const char* body : {R"([{"number":1,"title":"t","head":{"ref":"a"}}, 5])", R"({"number":1})", "",
                             "[", "null"}) {
        EXPECT_EQ(hostingErrorOf([&] { GitHubJSON::pullRequests(httpResponse(200, body)); }),
                  HostingError::invalidResponse())
            << body;
    }
    EXPECT_TRUE(GitHubJSON::pullRequests(httpResponse(200, "[]")).empty());
}

TEST(GitHubJSONDates, InternetDateTimes) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> seconds;
    };
    // Only "YYYY-MM-DDTHH:MM:SS" followed by "Z" or "±HH:MM" is accepted. 14:00+02:00 and
    // 10:30-01:30 are both 12:00Z. Fractions, a lower-case z, a missing or colon-less offset, a
    // space separator, hour 24, month 13, 29 February of a non-leap year and a signed year are all
    // refused. Dates before 1970 come out negative.
    const Case cases[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"2024-05-01T12:00:00Z", 1714564800},
        {"2024-05-01T14:00:00+02:00", 1714564800},
        {"2024-05-01T10:30:00-01:30", 1714564800},
        {"2024-02-29T00:00:00Z", 1709164800},
        {"1969-12-31T23:59:59Z", -1},
        {"2024-05-01T12:00:00.123Z", std::nullopt},
        {"2023-02-29T00:00:00Z", std::nullopt},
        {"2024-13-01T00:00:00Z", std::nullopt},
        {"2024-05-01T24:00:00Z", std::nullopt},
        {"2024-05-01 12:00:00Z", std::nullopt},
        {"2024-05-01T12:00:00", std::nullopt},
        {"2024-05-01T12:00:00+0200", std::nullopt},
        {"2024-05-01T12:00:00z", std::nullopt},
        {"", std::nullopt},
        {"+024-05-01T12:00:00Z", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(GitHubJSON::internetDateSeconds(c.text), c.seconds) << c.text;

    // In a pull request, an updated_at that cannot be read becomes 0 instead of dropping the row.
    const auto pulls = GitHubJSON::pullRequests(httpResponse(
        200, R"([{"number":1,"title":"t","head":{"ref":"a"},"updated_at":"2024-05-01T12:00:00.5Z"}])"));
    EXPECT_EQ(pulls.at(0).updatedAt, 0);
}

TEST(GitHubJSONRepositories, DecodesAndDropsRows) {
    const std::string body =
        R"([{"full_name":"o/a","clone_url":"https://h/o/a.git","private":true,"fork":false},)"
        R"({"full_name":"o/b","clone_url":"https://h/o/b.git","private":1,"fork":"yes"},)"
        R"({"full_name":"o/c"},)"
        R"({"full_name":"o/d","clone_url":"https://h/o/d.git\u0000--upload-pack=x"},)"
        R"({"full_name":"o/e\r\n","clone_url":"https://h/o/e.git"}])";
    // o/b's "private":1 and "fork":"yes" are not booleans, so both read as false. o/c has no
    // clone_url, o/d has a NUL in its URL and o/e has CR LF in its name, so all three are dropped.
    const auto repositories = GitHubJSON::repositories(httpResponse(200, body));
    ASSERT_EQ(repositories.size(), 2u);
    EXPECT_EQ(repositories[0], (core::GitHubRepository{"o/a", true, "https://h/o/a.git", false}));
    EXPECT_EQ(repositories[1], (core::GitHubRepository{"o/b", false, "https://h/o/b.git", false}));

    // A non-object element or a top-level object throws, as it does for pull requests.
    EXPECT_THROW(GitHubJSON::repositories(httpResponse(200, R"([{"full_name":"o/a"},[]])")), HostingError);
    EXPECT_THROW(GitHubJSON::repositories(httpResponse(200, R"({"items":[]})")), HostingError);
}

TEST(GitHubJSONRepositories, CreatedRepositoryNeedsARepositoryObject) {
    // A created repository needs both full_name and clone_url, and its fork flag is false.
    EXPECT_EQ(GitHubJSON::createdRepository(
                  httpResponse(201, R"({"full_name":"me/new","clone_url":"https://h/me/new.git","private":true})")),
              (core::GitHubRepository{"me/new", true, "https://h/me/new.git", false}));
    for (const char* body : {R"({"full_name":"me/new"})", "[]", "", "{"}) {
        EXPECT_EQ(hostingErrorOf([&] { GitHubJSON::createdRepository(httpResponse(201, body)); }),
                  HostingError::invalidResponse())
            << body;
    }
}

TEST(GitHubJSONChecks, CountsRunsByStatusAndConclusion) {
    const std::string body = R"({"total_count":9,"check_runs":[)"
                             R"({"status":"completed","conclusion":"success"},)"
                             R"({"status":"completed","conclusion":"neutral"},)"
                             R"({"status":"completed","conclusion":"skipped"},)"
                             R"({"status":"completed","conclusion":"failure"},)"
                             R"({"status":"completed","conclusion":"cancelled"},)"
                             R"({"status":"completed","conclusion":"timed_out"},)"
                             R"({"status":"completed","conclusion":"action_required"},)"
                             R"({"status":"completed","conclusion":"startup_failure"},)"
                             R"({"status":"completed","conclusion":"stale"},)"
                             R"({"status":"completed","conclusion":null},)"
                             R"({"status":"completed","conclusion":"mystery"},)"
                             R"({"status":"completed"},)"
                             R"({"status":"waiting","conclusion":"success"},)"
                             R"({"status":"in_progress"},)"
                             R"({"conclusion":"success"}]})";
    // The 15 listed runs split 3, 6, 6. The total_count of 9 is ignored: only the runs in the list
    // are counted.
    EXPECT_EQ(GitHubJSON::checkRuns(httpResponse(200, body)), (core::CheckSummary{3, 6, 6}));
    // Any shape fault, including one bad element among good ones, gives an empty summary rather
    // than an error.
    for (const char* malformed : {"", "[]", R"({"check_runs":5})", R"({"check_runs":[{"status":"x"},1]})",
                                  R"({"other":[]})"}) {
        EXPECT_EQ(GitHubJSON::checkRuns(httpResponse(200, malformed)), core::CheckSummary{}) << malformed;
    }
}

TEST(GitHubJSONChecks, CountsCommitStatuses) {
    const std::string body = R"({"state":"failure","statuses":[{"state":"success"},{"state":"failure"},)"
                             R"({"state":"error"},{"state":"pending"},{"context":"x"},{"state":7}]})";
    // Only the statuses list is counted, not the top-level state: success; failure and error; and
    // then pending, the entry without a state and the entry whose state is a number.
    EXPECT_EQ(GitHubJSON::commitStatuses(httpResponse(200, body)), (core::CheckSummary{1, 2, 3}));
    EXPECT_EQ(GitHubJSON::commitStatuses(httpResponse(200, "")), core::CheckSummary{});
    EXPECT_EQ(GitHubJSON::commitStatuses(httpResponse(200, R"({"statuses":[1]})")), core::CheckSummary{});
}

TEST(GitHubJSONWriting, CompactSortedKeys) {
    const auto bytes = GitHubJSON::encode({{"name", std::string("tarv")},
                                           {"private", true},
                                           {"description", std::string("a \"tool\" / ñ")},
                                           {"auto_init", false},
                                           {"count", std::int64_t{3}}});
    // Keys are written in sorted order with no spaces. Quotes are escaped, while the slash and the
    // UTF-8 "ñ" are written as they are.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              R"({"auto_init":false,"count":3,"description":"a \"tool\" / ñ","name":"tarv","private":true})");
    // A string that is not valid UTF-8 makes the whole encoding come out empty.
    EXPECT_TRUE(GitHubJSON::encode({{"name", std::string("\xff")}}).empty());
}

TEST(GitHubJSONWriting, PathEncoding) {
    // Unreserved characters and the slash stay as they are. Everything else is percent-encoded
    // byte by byte in upper-case hex, for example ñ's two UTF-8 bytes.
    EXPECT_EQ(GitHubJSON::pathEncoded("feature/x-1.2_~"), "feature/x-1.2_~");
    EXPECT_EQ(GitHubJSON::pathEncoded("my branch"), "my%20branch");
    EXPECT_EQ(GitHubJSON::pathEncoded("a?b#c%d"), "a%3Fb%23c%25d");
    EXPECT_EQ(GitHubJSON::pathEncoded("ñ"), "%C3%B1");
    EXPECT_EQ(GitHubJSON::pathEncoded("a\r\nb"), "a%0D%0Ab");
}

TEST(LooseJSONLimits, HostileBodiesAreNotJSON) {
    const std::string deep(LooseJSON::maxDepth + 1, '[');
    const std::string deepClosed = deep + std::string(LooseJSON::maxDepth + 1, ']');
    const std::string shallow = std::string(LooseJSON::maxDepth, '[') + std::string(LooseJSON::maxDepth, ']');
    // maxDepth nested arrays still parse, and one more level does not.
    EXPECT_FALSE(LooseJSON::parse(deepClosed));
    EXPECT_TRUE(LooseJSON::parse(shallow));
    // Brackets inside strings do not count.
    EXPECT_TRUE(LooseJSON::parse(R"({"a":")" + deep + R"(\""})"));
    // A string holding a byte that is not valid UTF-8, or a number out of range such as 1e400,
    // makes the whole body not JSON.
    EXPECT_FALSE(LooseJSON::parse(R"({"a":"\xff"})"));
    EXPECT_FALSE(LooseJSON::parse("[1e400]"));
    EXPECT_FALSE(LooseJSON::parse(std::string(LooseJSON::maxBytes + 1, ' ')));
    // maxBytes is inclusive: exactly that many bytes is within the limits, and one more fails.
    EXPECT_TRUE(LooseJSON::isWithinLimits(std::string(LooseJSON::maxBytes, ' ')));

    // Values are counted before parsing: "[{},{}]" holds one array, two
    // elements. Commas and brackets inside strings do not count.
    const auto elements = [](std::size_t count) {
        std::string text = "[{}";
        for (std::size_t i = 1; i < count; ++i) text += ",{}";
        return text + "]";
    };
    // The boundary is at half of maxValues: maxValues/2 - 1 empty objects pass, and maxValues/2 do
    // not.
    EXPECT_TRUE(LooseJSON::parse(elements(LooseJSON::maxValues / 2 - 1)));
    EXPECT_FALSE(LooseJSON::parse(elements(LooseJSON::maxValues / 2)));
    EXPECT_FALSE(LooseJSON::parse(elements(LooseJSON::maxValues)));
    // Commas inside a string are not counted, so maxValues of them stay one string value.
    EXPECT_TRUE(LooseJSON::parse("[\"" + std::string(LooseJSON::maxValues, ',') + "\"]"));

    const auto numbers = LooseJSON::parse(
        R"({"big":9223372036854775807,"over":9223372036854775808,"neg":-9223372036854775808,)"
        R"("float":3.0,"exp":1e3,"bool":true,"null":null,"str":"1"})");
    ASSERT_TRUE(numbers);
    // integer() accepts only integer literals within int64, so both ends pass and 2^63 does not.
    // 3.0, 1e3 and a boolean give nullopt. Each accessor also gives nullopt for a value of another
    // kind and for a missing key.
    EXPECT_EQ(numbers->integer("big"), INT64_MAX);
    EXPECT_EQ(numbers->integer("over"), std::nullopt);
    EXPECT_EQ(numbers->integer("neg"), INT64_MIN);
    EXPECT_EQ(numbers->integer("float"), std::nullopt);
    EXPECT_EQ(numbers->integer("exp"), std::nullopt);
    EXPECT_EQ(numbers->integer("bool"), std::nullopt);
    EXPECT_EQ(numbers->boolean("bool"), true);
    EXPECT_EQ(numbers->boolean("big"), std::nullopt);
    EXPECT_EQ(numbers->string("null"), std::nullopt);
    EXPECT_EQ(numbers->string("str"), "1");
    EXPECT_EQ(numbers->integer("missing"), std::nullopt);
}

TEST(LooseJSONLimits, DeepBodyInADecoderIsInvalidResponse) {
    // The nesting goes deeper than the parser's depth limit, so the list decoder fails with a
    // HostingError while the check counter reads it as empty.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_THROW(GitHubJSON::pullRequests(httpResponse(200, deep)), HostingError);
    EXPECT_EQ(GitHubJSON::checkRuns(httpResponse(200, R"({"check_runs":)" + deep + "}")), core::CheckSummary{});
}

}  // namespace
}  // namespace tarv::hosting
