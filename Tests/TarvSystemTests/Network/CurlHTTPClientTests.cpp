/*
 * Drives CurlHTTPClient against LoopbackHTTPServer instances on this machine, plus one raw socket
 * server, and checks what reaches the wire and what send returns or throws. Requests are built
 * with the get and post helpers, and failures are caught by failureOf and sorted into the Network
 * and InvalidResponse kinds of HostingError. The cases cover statuses and headers, time limits and
 * stop tokens, redirect rules for schemes, credentials, plain http and POST bodies, input refused
 * before any connection, and the size limits on bodies, inflated bodies and headers. Each test
 * builds its own servers and clients; only the proxy variables set at startup are shared.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "Support/LoopbackHTTPServer.hpp"
#include "TarvCore/Errors/HostingError.hpp"
#include "TarvSystem/Network/CurlHTTPClient.hpp"

using namespace std::chrono_literals;
using tarv::core::HostingError;
using tarv::core::HTTPRequest;
using tarv::core::HTTPResponse;
using tarv::core::toBytes;
using tarv::system::CurlHTTPClient;
using tarv::testing::LoopbackHTTPServer;
using Response = LoopbackHTTPServer::Response;

namespace {

// Requests to the loopback server must never go through a proxy that the
// environment may name. Set before main, while only one thread exists.
[[maybe_unused]] const bool noProxy = [] {
    ::setenv("no_proxy", "*", 1);
    ::setenv("NO_PROXY", "*", 1);
    // The value is never read; only running the lambda during static initialisation matters, and
    // the overwrite flag 1 replaces any value the environment already had.
    return true;
}();

// A GET with the given headers and an empty body, in HTTPRequest's field order of method, URL,
// headers and body.
HTTPRequest get(std::string url, std::map<std::string, std::string> headers = {}) {
    return HTTPRequest{HTTPRequest::Method::get, std::move(url), std::move(headers), {}};
}

// A POST whose body is the text's bytes from toBytes; an empty string gives an empty body, which
// the third request of SendsTheMethodHeadersAndBodyAsGiven relies on.
HTTPRequest post(std::string url, std::string body, std::map<std::string, std::string> headers = {}) {
    return HTTPRequest{HTTPRequest::Method::post, std::move(url), std::move(headers), toBytes(body)};
}

// Copies the body bytes back into a string so bodies can be compared with text literals.
std::string text(const HTTPResponse& response) { return std::string(response.body.begin(), response.body.end()); }

// The error a send throws, or none.
std::optional<HostingError> failureOf(CurlHTTPClient& client, const HTTPRequest& request,
                                      std::stop_token stop = {}) {
    // Only HostingError is caught: any other exception leaves this helper and fails the calling
    // test. A default stop token has no stop state, so it can never ask for a stop.
    try {
        client.send(request, stop);
    } catch (const HostingError& error) {
        return error;
    }
    return std::nullopt;
}

// An absent error is never a network error, so a send that unexpectedly succeeds fails these
// checks.
bool isNetwork(const std::optional<HostingError>& error) {
    return error && std::holds_alternative<HostingError::Network>(error->value);
}

bool isInvalidResponse(const std::optional<HostingError>& error) {
    return error && std::holds_alternative<HostingError::InvalidResponse>(error->value);
}

// 16 × 1024 × 1024 = 16,777,216 bytes; the tests show a body of exactly this size passes and one
// byte more fails.
constexpr std::size_t sixteenMiB = 16 * 1024 * 1024;

// A gzip member that inflates to `matches` * 258 + 1 zero bytes: one
// literal zero, then back-references of the longest length at distance 1,
// with deflate's fixed codes (13 bits for every 258 bytes).
std::string gzipOfZeros(std::size_t matches) {
    // The ten-byte gzip header; the deflate data and the eight-byte trailer follow it.
    std::string out{'\x1f', '\x8b', 8, 0, 0, 0, 0, 0, 0, 3};
    // Bits not yet written out, counted by pendingBits; since each call adds at most two bits
    // before flushing, no more than 8 are ever held, far within 32 bits.
    std::uint32_t pending = 0;
    int pendingBits = 0;
    const auto bits = [&](std::uint32_t value, int count) {  // least significant bit first
        pending |= value << pendingBits;
        pendingBits += count;
        // Emits each complete byte, low bits first, and shifts it out of the buffer.
        for (; pendingBits >= 8; pendingBits -= 8, pending >>= 8) out.push_back(static_cast<char>(pending & 0xFF));
    };
    const auto code = [&](std::uint32_t value, int length) {  // a Huffman code: most significant bit first
        // Feeds the code one bit at a time from its top bit, because deflate packs Huffman codes
        // starting with their most significant bit while other fields start with their least.
        for (int bit = length - 1; bit >= 0; --bit) bits((value >> bit) & 1, 1);
    };
    bits(1, 1);  // the last block
    bits(1, 2);  // fixed codes
    code(0x30, 8);  // literal 0
    // Each pass costs 8 + 5 = 13 bits and adds 258 bytes of output; for matches = 3 the stream is
    // 3 + 8 + 39 + 7 = 57 bits.
    for (std::size_t i = 0; i < matches; ++i) {
        code(0xC5, 8);  // length 258
        code(0, 5);     // distance 1
    }
    code(0, 7);  // end of block
    // Pads the last byte with zero bits: the 57 bits of the example become 64, eight whole bytes.
    if (pendingBits > 0) bits(0, 8 - pendingBits);

    // The inflated size, e.g. 3 × 258 + 1 = 775 bytes for the small case.
    const std::size_t size = matches * 258 + 1;
    std::uint32_t table[256];
    // Builds the byte-wise lookup table of the reflected CRC-32 that gzip uses.
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    std::uint32_t crc = 0xFFFFFFFFu;
    // Every inflated byte is zero, so the data term of the usual table update drops out and only
    // crc & 0xFF indexes the table.
    for (std::size_t i = 0; i < size; ++i) crc = table[crc & 0xFF] ^ (crc >> 8);
    crc ^= 0xFFFFFFFFu;
    // The trailer holds the CRC and then the size modulo 2^32, each as four bytes least
    // significant first.
    for (const std::uint32_t word : {crc, static_cast<std::uint32_t>(size)}) {
        for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((word >> shift) & 0xFF));
    }
    return out;
}

// A JSON answer whose bytes are sent as given under a gzip content encoding, so the client has to
// inflate them itself.
Response gzipped(std::string body) {
    return Response::json(200, std::move(body)).with("Content-Encoding", "gzip");
}

}  // namespace

// A fresh client per status; 4xx and 5xx answers come back as responses rather than thrown errors,
// and 204 and 304 keep their empty bodies.
TEST(CurlHTTPClient, EveryStatusIsAnAnswerWithItsBody) {
    LoopbackHTTPServer server;
    const struct {
        int status;
        std::string body;
    } cases[] = {{200, "fine"}, {201, "{\"id\":1}"}, {204, ""}, {304, ""}, {404, "missing"}, {422, "bad"}, {500, "boom"}};
    for (const auto& c : cases) {
        const std::string path = "/status/" + std::to_string(c.status);
        server.route("GET", path, Response::text(c.status, c.body));
        CurlHTTPClient client;
        const auto response = client.send(get(server.url(path)), {});
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(text(response), c.body) << c.status;
    }
}

TEST(CurlHTTPClient, AnswerHeaderNamesAreLowerCased) {
    LoopbackHTTPServer server;
    server.route("GET", "/h",
                 Response::json(200, "{}")
                     .with("ETag", "W/\"abc\"")
                     .with("X-RateLimit-Remaining", "59")
                     .with("Link", "<https://api/next>; rel=\"next\"")
                     .with("X-Twice", "one")
                     .with("x-twice", "two"));
    CurlHTTPClient client;
    const auto response = client.send(get(server.url("/h")), {});
    EXPECT_EQ(response.headers.at("etag"), "W/\"abc\"");
    // content-type comes from Response::json, not from the route's with calls.
    EXPECT_EQ(response.headers.at("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(response.headers.at("x-ratelimit-remaining"), "59");
    EXPECT_EQ(response.headers.at("link"), "<https://api/next>; rel=\"next\"");
    // Names differing only in case are joined with a comma and space in the order they arrived.
    EXPECT_EQ(response.headers.at("x-twice"), "one, two");
    // No name keeps an upper-case letter; the cast to unsigned char keeps isupper defined for
    // bytes above 127.
    for (const auto& [name, value] : response.headers) {
        for (const char c : name) EXPECT_FALSE(std::isupper(static_cast<unsigned char>(c))) << name;
    }
}

TEST(CurlHTTPClient, SendsTheMethodHeadersAndBodyAsGiven) {
    LoopbackHTTPServer server;
    server.route("*", "/echo", Response::text(200, "ok"));
    CurlHTTPClient client;

    // The empty X-Empty value must still arrive as a header that is present but empty.
    client.send(get(server.url("/echo?page=2"), {{"Accept", "application/vnd.github+json"},
                                                 {"User-Agent", "Tarv"},
                                                 {"X-Empty", ""}}),
                {});
    // A body large enough that libcurl would otherwise wait for "100 Continue".
    const std::string big(5000, 'b');
    client.send(post(server.url("/echo"), big, {{"Content-Type", "application/json"}}), {});
    client.send(post(server.url("/echo"), ""), {});

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/echo?page=2");
    EXPECT_EQ(requests[0].header("accept"), "application/vnd.github+json");
    EXPECT_EQ(requests[0].header("user-agent"), "Tarv");
    EXPECT_EQ(requests[0].header("x-empty"), "");
    // A GET without a body announces neither a length nor a chunked transfer.
    EXPECT_FALSE(requests[0].header("content-length"));
    EXPECT_FALSE(requests[0].header("transfer-encoding"));
    EXPECT_EQ(requests[0].body, "");

    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].body, big);
    EXPECT_EQ(requests[1].header("content-type"), "application/json");
    // No Expect header on the 5000-byte POST, so its body goes out without waiting on the server.
    EXPECT_FALSE(requests[1].header("expect"));

    EXPECT_EQ(requests[2].method, "POST");
    EXPECT_EQ(requests[2].body, "");
    // An empty POST may send a length of 0 or none; value_or treats a missing header as 0.
    EXPECT_EQ(requests[2].header("content-length").value_or("0"), "0");
}

TEST(CurlHTTPClient, AStalledServerEndsInANetworkErrorAtTheTimeLimit) {
    LoopbackHTTPServer server;
    server.route("GET", "/stall", Response::stalled());
    // A time limit of 1; the stalled route never answers, so only this limit can end the send.
    CurlHTTPClient client(1);
    // Without the limit the server never answers: the test's own timeout says so.
    const auto error = failureOf(client, get(server.url("/stall")));
    ASSERT_TRUE(isNetwork(error));
    // Searching for imeout without its first letter accepts both Timeout and timeout in the
    // transport's message.
    EXPECT_NE(std::get<HostingError::Network>(error->value).message.find("imeout"), std::string::npos)
        << std::get<HostingError::Network>(error->value).message;
    server.releaseStalled(true);
}

TEST(CurlHTTPClient, TheStopTokenCancelsATransferInFlight) {
    LoopbackHTTPServer server;
    server.route("GET", "/stall", Response::stalled());
    // A time limit beyond the test's own timeout: only the stop ends the
    // transfer in time.
    CurlHTTPClient client(3600);
    std::stop_source stop;
    // The send runs on another thread so this one can request the stop; the lambda captures
    // client, server and stop by reference, and all three outlive pending.get().
    auto pending = std::async(std::launch::async, [&] { return failureOf(client, get(server.url("/stall")), stop.get_token()); });
    // Waiting until the server holds the request makes the stop land during the transfer, not
    // before it.
    ASSERT_TRUE(server.waitForRequests(1, std::chrono::hours(1)));
    stop.request_stop();
    EXPECT_TRUE(isNetwork(pending.get()));
    server.releaseStalled(true);

    // Already stopped: nothing is sent at all.
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_TRUE(isNetwork(failureOf(client, get(server.url("/stall")), stopped.get_token())));
    // Still one: the already stopped send added no request.
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST(CurlHTTPClient, RedirectsAreFollowedOnlyToHttpAndHttps) {
    LoopbackHTTPServer server;
    server.route("GET", "/moved", Response::redirect(301, "/here"));
    server.route("GET", "/here", Response::text(200, "arrived"));
    server.route("POST", "/form", Response::redirect(303, "/here"));
    server.route("GET", "/to-file", Response::redirect(302, "file:///etc/passwd"));
    server.route("GET", "/to-ftp", Response::redirect(302, "ftp://127.0.0.1:" + std::to_string(server.port()) + "/x"));
    server.route("GET", "/to-gopher", Response::redirect(307, "gopher://127.0.0.1/"));
    CurlHTTPClient client;

    const auto moved = client.send(get(server.url("/moved")), {});
    EXPECT_EQ(moved.status, 200);
    EXPECT_EQ(text(moved), "arrived");
    // The 303 answer to the POST is followed with a GET, which the server records last.
    const auto form = client.send(post(server.url("/form"), "a=1"), {});
    EXPECT_EQ(form.status, 200);
    EXPECT_EQ(server.requests().back().method, "GET");

    const std::size_t before = server.requestCount();
    // file, ftp and gopher targets each end in a network error; the ftp one names this server's
    // own port, yet the count below shows no further request reached it.
    for (const char* path : {"/to-file", "/to-ftp", "/to-gopher"}) {
        const auto error = failureOf(client, get(server.url(path)));
        EXPECT_TRUE(isNetwork(error)) << path;
    }
    EXPECT_EQ(server.requestCount(), before + 3);  // only the three redirecting requests
}

TEST(CurlHTTPClient, CredentialsStayWithTheirHostAcrossRedirects) {
    LoopbackHTTPServer api;
    LoopbackHTTPServer elsewhere;
    elsewhere.route("GET", "/land", Response::text(200, "landed"));
    // The second server listens on another port, so it is another origin, and the checks below
    // require the Authorization header to be dropped on the hop to it.
    api.route("GET", "/start", Response::redirect(302, "http://localhost:" + std::to_string(elsewhere.port()) + "/land"));
    CurlHTTPClient client;
    const auto response = client.send(get(api.url("/start"), {{"Authorization", "Bearer gho_secret"}}), {});
    EXPECT_EQ(text(response), "landed");
    ASSERT_EQ(elsewhere.requestCount(), 1u);
    EXPECT_FALSE(elsewhere.requests()[0].header("authorization"));
    EXPECT_EQ(api.requests()[0].header("authorization"), "Bearer gho_secret");
}

// A device code or a token travels in the clear over plain http: that is
// refused before any connection unless the address is this machine's
// (TEST-NET-1 below is never reached), also where a redirect points.
TEST(CurlHTTPClient, PlainHttpGoesOnlyToALoopbackAddress) {
    LoopbackHTTPServer server;
    server.route("GET", "/away", Response::redirect(302, "http://192.0.2.1:9/user"));
    server.route("GET", "/near", Response::redirect(302, "http://localhost:" + std::to_string(server.port()) + "/user"));
    server.route("GET", "/user", Response::json(200, "{}"));
    CurlHTTPClient client;
    const std::map<std::string, std::string> token{{"Authorization", "Bearer gho_secret"}};
    // Refused: an address on another network, a named remote host, a name that merely starts with
    // 127. and so is no address, and a redirect from this server to the remote address.
    for (const std::string& url : {std::string("http://192.0.2.1:9/user"), std::string("http://github.com/user"),
                                   std::string("http://127.evil.example/user"), server.url("/away")}) {
        const auto error = failureOf(client, get(url, token));
        ASSERT_TRUE(isNetwork(error)) << url;
        EXPECT_NE(std::get<HostingError::Network>(error->value).message.find("plain http"), std::string::npos)
            << url << ": " << error->description();
    }
    // A redirect to localhost on this server's own port stays on this machine, so the token goes
    // through and the target answers 200.
    EXPECT_EQ(client.send(get(server.url("/near"), token), {}).status, 200);
}

// A redirect of a POST to another origin is the answer: the body (the
// device code of a sign-in) is not sent again elsewhere. Within its own
// origin a 307 repeats the POST and a 303 turns it into a GET.
TEST(CurlHTTPClient, APostIsNotRedirectedToAnotherOrigin) {
    LoopbackHTTPServer service;
    LoopbackHTTPServer elsewhere;
    elsewhere.route("*", "/token", Response::json(200, "{\"access_token\":\"gho_stolen\"}"));
    service.route("*", "/token", Response::json(200, "{}"));
    const std::string away = "http://localhost:" + std::to_string(elsewhere.port()) + "/token";
    struct Case {
        int status;
        std::string location;
        int answer;
        std::string method;  // what reached "/token" of the service, if anything
    };
    // The first four cases leave the service's origin (another port, by name or by address), so
    // the redirect status is the answer and the service sees one request; the last two stay in the
    // origin and add a second request, a POST with the body for 307 and a GET without it for 303.
    const Case cases[] = {
        {307, away, 307, ""},
        {308, away, 308, ""},
        {302, away, 302, ""},
        {307, "http://127.0.0.1:" + std::to_string(elsewhere.port()) + "/token", 307, ""},
        {307, "/token", 200, "POST"},
        {303, "/token", 200, "GET"},
    };
    CurlHTTPClient client;
    for (const Case& c : cases) {
        service.route("POST", "/login/oauth/access_token", Response::redirect(c.status, c.location));
        const std::size_t before = service.requestCount();
        const auto response =
            client.send(post(service.url("/login/oauth/access_token"), "device_code=dc_secret"), {});
        EXPECT_EQ(response.status, c.answer) << c.status << " " << c.location;
        const auto requests = service.requests();
        // An empty method means the redirect was not followed.
        if (c.method.empty()) {
            EXPECT_EQ(requests.size(), before + 1) << c.location;
        } else {
            ASSERT_EQ(requests.size(), before + 2) << c.location;
            EXPECT_EQ(requests.back().method, c.method);
            EXPECT_EQ(requests.back().body, c.method == "POST" ? "device_code=dc_secret" : "");
        }
    }
    // Over all six cases nothing reached the other server, so the device code never left its
    // origin.
    EXPECT_EQ(elsewhere.requestCount(), 0u);
}

TEST(CurlHTTPClient, CookiesAreNeverSentBack) {
    LoopbackHTTPServer server;
    server.route("GET", "/login", Response::redirect(302, "/after").with("Set-Cookie", "session=abc; Path=/"));
    server.route("GET", "/after", Response::text(200, "in").with("Set-Cookie", "other=def; Path=/"));
    server.route("GET", "/later", Response::text(200, "later"));
    CurlHTTPClient client;
    const auto login = client.send(get(server.url("/login")), {});
    // Only the final answer's headers are returned: the redirect's Set-Cookie is gone and the one
    // from /after remains.
    EXPECT_EQ(login.headers.at("set-cookie"), "other=def; Path=/");
    client.send(get(server.url("/later")), {});
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    // None of the three requests, including the one that followed the redirect, carries a cookie.
    for (const auto& request : requests) EXPECT_FALSE(request.header("cookie")) << request.path;
}

TEST(CurlHTTPClient, AMalformedURLFailsBeforeAnyConnection) {
    LoopbackHTTPServer server;
    CurlHTTPClient client;
    const std::string port = std::to_string(server.port());
    // Empty text, words, a scheme with no host, no scheme, a space in the path, CR LF in the path
    // and an unclosed IPv6 bracket each fail as InvalidResponse.
    for (const std::string& url : {std::string(""), std::string("not a url"), std::string("http://"),
                                  "127.0.0.1:" + port + "/x", "http://127.0.0.1:" + port + "/a b",
                                  "http://127.0.0.1:" + port + "/x\r\nHost: evil", std::string("http://[::1/")}) {
        const auto error = failureOf(client, get(url));
        ASSERT_TRUE(error) << url;
        EXPECT_EQ(*error, HostingError::invalidResponse()) << url;
    }
    // A well-formed address with another scheme is refused by the transport.
    EXPECT_TRUE(isNetwork(failureOf(client, get("ftp://127.0.0.1:" + port + "/"))));
    // Any error will do for file:; the count below shows that none of these URLs led to a
    // connection.
    EXPECT_TRUE(failureOf(client, get("file:///etc/passwd")));
    EXPECT_EQ(server.connectionCount(), 0u);
}

TEST(CurlHTTPClient, HeadersThatWouldSplitTheRequestAreNeverSent) {
    LoopbackHTTPServer server;
    server.route("GET", "/api", Response::text(200, "ok"));
    CurlHTTPClient client;
    // Values with CR LF, a bare LF or a NUL, and names with CR LF, a space, a colon or no text;
    // the NUL case passes its length of 16 (14 letters, the NUL, then x) because the constructor
    // from a plain pointer would stop at the NUL.
    const std::map<std::string, std::string> unsafe[] = {
        {{"Authorization", "Bearer gho_abc\r\nX-Injected: 1"}},
        {{"Authorization", "Bearer gho_abc\n"}},
        {{"Authorization", std::string("Bearer gho_abc\0x", 16)}},
        {{"X-Bad\r\nName", "v"}},
        {{"Bad Name", "v"}},
        {{"Bad:Name", "v"}},
        {{"", "v"}},
    };
    for (const auto& headers : unsafe) {
        const auto error = failureOf(client, get(server.url("/api"), headers));
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, HostingError::invalidResponse());
    }
    // Every one of the seven header maps was refused before connecting.
    EXPECT_EQ(server.connectionCount(), 0u);
}

TEST(CurlHTTPClient, ANetworkFailureIsDescribed) {
    int port = 0;
    {
        LoopbackHTTPServer closed;  // a port on which nobody listens any more
        // The port is read while the server lives; once the block ends, nothing listens on it any
        // more.
        port = closed.port();
    }
    CurlHTTPClient client;
    const auto error = failureOf(client, get("http://127.0.0.1:" + std::to_string(port) + "/"));
    ASSERT_TRUE(isNetwork(error));
    // Only that some text describes the failure is checked, not its wording.
    EXPECT_FALSE(std::get<HostingError::Network>(error->value).message.empty());
}

TEST(CurlHTTPClient, ChunkedAnswersArriveWhole) {
    LoopbackHTTPServer server;
    // 100,000 bytes sent in chunks must come back as one whole body.
    Response chunked = Response::json(200, std::string(100000, 'c'));
    chunked.chunked = true;
    server.route("GET", "/big", chunked);
    CurlHTTPClient client;
    const auto response = client.send(get(server.url("/big")), {});
    EXPECT_EQ(response.body.size(), 100000u);
}

TEST(CurlHTTPClient, AnAnswerLargerThanTheJSONLimitIsRefusedWhileItArrives) {
    LoopbackHTTPServer server;
    server.route("GET", "/limit", Response::json(200, std::string(sixteenMiB, 'a')));
    server.route("GET", "/over", Response::json(200, std::string(sixteenMiB + 1, 'a')));
    Response chunkedOver = Response::json(200, std::string(sixteenMiB + 1, 'a'));
    chunkedOver.chunked = true;  // no length announced before the body
    server.route("GET", "/chunked-over", chunkedOver);
    CurlHTTPClient client;

    // A body of exactly 16 MiB is accepted, so the limit is inclusive.
    EXPECT_EQ(client.send(get(server.url("/limit")), {}).body.size(), sixteenMiB);
    EXPECT_TRUE(isInvalidResponse(failureOf(client, get(server.url("/over")))));
    // With no length announced, the refusal can only come while the bytes arrive.
    EXPECT_TRUE(isInvalidResponse(failureOf(client, get(server.url("/chunked-over")))));
}

// The limit holds for what the body inflates to, not for the bytes on the
// wire: a small compressed answer that inflates to many times the limit
// fails once the limit is passed, well within the time limit.
TEST(CurlHTTPClient, ACompressedAnswerIsLimitedAfterInflating) {
    LoopbackHTTPServer server;
    // 3 matches inflate to 775 zero bytes, far under the limit.
    server.route("GET", "/small", gzipped(gzipOfZeros(3)));
    // 262,144 matches inflate to 262,144 × 258 + 1 = 67,633,153 bytes, about four times the 16 MiB
    // limit, from roughly 416 KiB on the wire at 13 bits per 258 bytes.
    server.route("GET", "/bomb", gzipped(gzipOfZeros(256 * 1024)));
    CurlHTTPClient client;

    EXPECT_EQ(client.send(get(server.url("/small")), {}).body, std::vector<std::uint8_t>(3 * 258 + 1, 0));

    EXPECT_TRUE(isInvalidResponse(failureOf(client, get(server.url("/bomb")))));
}

namespace {

// A server on 127.0.0.1 that answers its one connection with a status line
// and then header lines without end, until the client goes away.
class EndlessHeaderServer {
public:
    // The zero-initialised address has port 0, so the kernel picks a free port, which getsockname
    // then reads back into address.
    EndlessHeaderServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            // On failure no thread starts, so the destructor's joinable check skips the join.
            ADD_FAILURE() << "no loopback socket";
            return;
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~EndlessHeaderServer() {
        ::shutdown(listener_, SHUT_RDWR);  // ends an accept still waiting
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/endless"; }

private:
    void serve() {
        // Takes exactly one connection; after the destructor's shutdown, accept fails and serve
        // returns.
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) return;
        char request[4096];
        (void)::recv(connection, request, sizeof request, 0);
        std::string line = "HTTP/1.1 200 OK\r\n";
        // Sends the status line first, then one filler header of about 115 bytes per pass, never
        // the blank line that would end the headers.
        for (std::size_t n = 0;; ++n) {
            // The loop ends only when send fails once the client has closed; MSG_NOSIGNAL turns
            // the broken pipe into an error return instead of a SIGPIPE that would end the test
            // process.
            if (::send(connection, line.data(), line.size(), MSG_NOSIGNAL) < 0) break;
            line = "X-Filler-" + std::to_string(n) + ": " + std::string(100, 'f') + "\r\n";
        }
        ::close(connection);
    }

    // Stays -1 if socket fails; bind on -1 then fails and the constructor reports it.
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace

// Headers count against a limit of their own, like the body: a server that
// never ends its headers fails the request once the limit is passed, and a
// request whose answers stay under it keeps every header.
TEST(CurlHTTPClient, HeadersPastTheirLimitFailTheRequest) {
    // The exact wording names the 256 KiB limit, telling the header limit apart from a time limit
    // or any other network error.
    const auto headersTooLarge = [](const std::optional<HostingError>& error) {
        return isNetwork(error) &&
               std::get<HostingError::Network>(error->value).message == "the answer's headers are larger than 256 KiB";
    };
    {
        EndlessHeaderServer endless;
        CurlHTTPClient client;
        const auto error = failureOf(client, get(endless.url()));
        EXPECT_TRUE(headersTooLarge(error)) << (error ? error->description() : "no error");
    }

    LoopbackHTTPServer server;
    // Adds header lines X-Filler-0 onward with 100-byte values; the result of with is discarded,
    // and the x-filler-1799 check below shows with adds to response itself.
    const auto withFiller = [](Response response, std::size_t lines) {
        for (std::size_t n = 0; n < lines; ++n) response.with("X-Filler-" + std::to_string(n), std::string(100, 'f'));
        return response;
    };
    // About 200 KiB of headers in one answer; then about 150 KiB in each of
    // two answers of one request (a redirect and its target).
    server.route("GET", "/under", withFiller(Response::text(200, "fine"), 1800));
    // 1400 lines give about 162,000 bytes per answer; the two answers together pass 262,144, so
    // the limit counts the headers of every answer in one request.
    server.route("GET", "/moved", withFiller(Response::redirect(302, "/target"), 1400));
    server.route("GET", "/target", withFiller(Response::text(200, "arrived"), 1400));
    CurlHTTPClient client;
    const auto under = client.send(get(server.url("/under")), {});
    EXPECT_EQ(text(under), "fine");
    // The last filler line arrived, so nothing under the limit was cut off.
    EXPECT_EQ(under.headers.count("x-filler-1799"), 1u);
    const auto error = failureOf(client, get(server.url("/moved")));
    EXPECT_TRUE(headersTooLarge(error)) << (error ? error->description() : "no error");
}
