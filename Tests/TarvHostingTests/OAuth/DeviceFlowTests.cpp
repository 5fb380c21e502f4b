/*
 * Tests how DeviceFlow builds the two form requests of the device login (asking for a code, then
 * polling for a token), and how its static parsers turn a response into a DeviceCode or a
 * DeviceTokenStatus, or throw a HostingError. Each request is checked whole: the URL under the
 * base given, a fixed set of headers, and a body whose keys come in sorted order with every value
 * percent-encoded. The parser tests feed canned responses made by httpResponse. They compare
 * either the value returned or, through hostingErrorOf, the error thrown, with a case table
 * keeping each input beside what it must give.
 */
#include "TarvHosting/OAuth/DeviceFlow.hpp"

#include <gtest/gtest.h>

#include "Support/FakeHostingHTTPClient.hpp"
#include "TarvHostingTests/HostingErrors.hpp"

namespace tarv::hosting {
namespace {

using core::DeviceTokenStatus;
using core::HostingError;
using test::hostingErrorOf;
using testing::httpResponse;

// Reads the body bytes back as text, so that a whole form can be compared with one string.
std::string bodyOf(const core::HTTPRequest& request) { return std::string(core::byteView(request.body)); }

// Every form request carries exactly these three headers: the maps compare equal only when no
// header is missing or extra.
const std::map<std::string, std::string> formHeaders = {{"Accept", "application/json"},
                                                        {"Content-Type", "application/x-www-form-urlencoded"},
                                                        {"User-Agent", "Tarv"}};

TEST(DeviceFlowRequests, CodeRequestIsASortedForm) {
    const DeviceFlow flow{"Iv1.abc", "https://web.example"};
    const core::HTTPRequest request = flow.codeRequest();
    EXPECT_EQ(request.method, core::HTTPRequest::Method::post);
    EXPECT_EQ(request.url, "https://web.example/login/device/code");
    EXPECT_EQ(request.headers, formHeaders);
    // Keys come out sorted, and the space and colon of the scope are escaped as %20 and %3A, not
    // written as '+'.
    EXPECT_EQ(bodyOf(request), "client_id=Iv1.abc&scope=repo%20read%3Aorg");
}

TEST(DeviceFlowRequests, TokenRequestEncodesEveryValue) {
    const DeviceFlow flow{"id", "http://127.0.0.1:9"};
    // The device code holds '&', '=' and a space, each of which would split or change the form if
    // sent raw; the expected body shows them as %26, %3D and %20.
    const core::HTTPRequest request = flow.tokenRequest("a&b=c d");
    EXPECT_EQ(request.url, "http://127.0.0.1:9/login/oauth/access_token");
    EXPECT_EQ(request.headers, formHeaders);
    EXPECT_EQ(bodyOf(request),
              "client_id=id&device_code=a%26b%3Dc%20d&grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Adevice_code");
    // Non-ASCII text is escaped by its UTF-8 bytes (ñ becomes %C3%B1), and '/' and '+' are escaped
    // as well.
    EXPECT_EQ(DeviceFlow::formEncoded("ñ/+"), "%C3%B1%2F%2B");
}

TEST(DeviceFlowParseCode, ReadsTheCodeAndItsDefaults) {
    // Integer numbers present in the body are taken as they are: interval 7, expiry 600.
    EXPECT_EQ(DeviceFlow::parseCode(httpResponse(
                  200, R"({"device_code":"d","user_code":"U-1","verification_uri":"https://w/login/device",)"
                       R"("interval":7,"expires_in":600})")),
              (core::DeviceCode{"d", "U-1", "https://w/login/device", 7, 600}));
    // Missing, mistyped and out-of-range numbers take the defaults.
    for (const char* numbers : {"", R"(,"interval":"7","expires_in":null)", R"(,"interval":5.5,"expires_in":1e3)",
                                R"(,"interval":18446744073709551615,"expires_in":true)"}) {
        const std::string body =
            std::string(R"({"device_code":"d","user_code":"u","verification_uri":"http://w/x")") + numbers + "}";
        // Every body in the loop falls back to interval 5 and expiry 900, whether the numbers are
        // absent, a string, null, a fraction, in exponent form, as large as 18446744073709551615,
        // or a boolean.
        EXPECT_EQ(DeviceFlow::parseCode(httpResponse(200, body)), (core::DeviceCode{"d", "u", "http://w/x", 5, 900}))
            << body;
    }
    // Whatever the status, when the body is an object.
    EXPECT_EQ(DeviceFlow::parseCode(httpResponse(
                  500, R"({"device_code":"d","user_code":"u","verification_uri":"HTTPS://w/x"})")).deviceCode,
              "d");
}

// The user code goes to the clipboard (the terminal's, through an escape
// sequence, when there is no other) and on screen: control characters are
// dropped from it.
TEST(DeviceFlowParseCode, TheUserCodeLosesItsControlCharacters) {
    // Pairs the JSON-escaped user code with what parseCode must keep, or with nullopt when nothing
    // is left and the response must be refused.
    struct Case {
        const char* json;  // the user code as JSON string contents
        std::optional<std::string> code;
    };
    const Case cases[] = {
        {"ABCD-1234", "ABCD-1234"},
        {R"(AB\u001b]52;c;ZXZpbA==\u0007CD)", "AB]52;c;ZXZpbA==CD"},
        {R"(AB\r\nCD\u007f-\u009b12)", "ABCD-12"},
        {"\u00e9\u00c2-1", "\u00e9\u00c2-1"},
        {R"(\u0007\u009b)", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string body =
            std::string(R"({"device_code":"d","verification_uri":"https://w/x","user_code":")") + c.json + "\"}";
        // A code that is empty once filtered is refused as an invalid response, not returned as an
        // empty string.
        if (c.code) {
            EXPECT_EQ(DeviceFlow::parseCode(httpResponse(200, body)).userCode, *c.code) << c.json;
        } else {
            EXPECT_EQ(hostingErrorOf([&] { DeviceFlow::parseCode(httpResponse(200, body)); }),
                      HostingError::invalidResponse())
                << c.json;
        }
    }
}

// An "error" key outranks every field: even a 200 carrying a full code becomes an HTTP error
// reported as status 400, and error_description, when present, replaces the code as the message. A
// body that is not JSON keeps its own status and text as the message (502 HTML), but a 200 that is
// not a JSON object is an invalid response.
TEST(DeviceFlowParseCode, Failures) {
    const std::string html = "<html>bad gateway</html>";
    struct Case {
        const char* name;
        core::HTTPResponse response;
        HostingError expected;
    };
    const Case cases[] = {
        {"error with a code too",
         httpResponse(200, R"({"error":"unauthorized_client","device_code":"d","user_code":"u",)"
                           R"("verification_uri":"https://w"})"),
         HostingError::http(400, "unauthorized_client")},
        {"disabled", httpResponse(400, R"({"error":"device_flow_disabled"})"), HostingError::deviceFlowDisabled()},
        {"description", httpResponse(401, R"({"error":"x","error_description":"Bad client"})"),
         HostingError::http(400, "Bad client")},
        {"missing user code", httpResponse(200, R"({"device_code":"d","verification_uri":"https://w"})"),
         HostingError::invalidResponse()},
        {"verification not a string",
         httpResponse(200, R"({"device_code":"d","user_code":"u","verification_uri":5})"),
         HostingError::invalidResponse()},
        {"502 HTML", httpResponse(502, html), HostingError::http(502, html)},
        {"200 not JSON", httpResponse(200, "ok"), HostingError::invalidResponse()},
        {"200 array", httpResponse(200, "[]"), HostingError::invalidResponse()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hostingErrorOf([&] { DeviceFlow::parseCode(c.response); }), c.expected) << c.name;
    }
}

// The verification address is opened in a browser: only http and https.
TEST(DeviceFlowParseCode, VerificationAddressMustBeWeb) {
    // As JSON string contents: "\n" is a line feed once decoded.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share", "https://", "",
                            "//w/login", "https://w/\\nx", "https://w/ x", "ftp://w", "xhttps://w"}) {
        // Refused: other schemes, a scheme with no host, an empty string, a scheme-relative
        // address, a line feed or a space inside, and text before "https".
        const std::string body =
            std::string(R"({"device_code":"d","user_code":"u","verification_uri":")") + url + "\"}";
        EXPECT_EQ(hostingErrorOf([&] { DeviceFlow::parseCode(httpResponse(200, body)); }),
                  HostingError::invalidResponse())
            << url;
    }
    for (const char* url : {"https://github.com/login/device", "http://127.0.0.1:8/login/device", "HtTp://w"}) {
        const std::string body =
            std::string(R"({"device_code":"d","user_code":"u","verification_uri":")") + url + "\"}";
        EXPECT_EQ(DeviceFlow::parseCode(httpResponse(200, body)).verificationURL, url);
    }
}

// A non-empty access token outranks any error key. An empty token counts as absent: with
// authorization_pending the answer is pending, and on its own it is invalid. The four waiting
// states map to statuses and device_flow_disabled to its own error. Other codes become an HTTP 400
// error with the description when there is one. A token holding CR, LF or NUL is refused.
TEST(DeviceFlowParseToken, AnswersAndErrors) {
    struct Case {
        const char* body;
        std::optional<DeviceTokenStatus> status;
        std::optional<HostingError> error;
    };
    const Case cases[] = {
        {R"({"access_token":"gho_1","token_type":"bearer"})", DeviceTokenStatus::authorized("gho_1"), {}},
        {R"({"access_token":"gho_1","error":"slow_down"})", DeviceTokenStatus::authorized("gho_1"), {}},
        {R"({"error":"authorization_pending"})", DeviceTokenStatus::pending(), {}},
        {R"({"access_token":"","error":"authorization_pending"})", DeviceTokenStatus::pending(), {}},
        {R"({"error":"slow_down","interval":10})", DeviceTokenStatus::slowDown(), {}},
        {R"({"error":"expired_token"})", DeviceTokenStatus::expired(), {}},
        {R"({"error":"access_denied"})", DeviceTokenStatus::denied(), {}},
        {R"({"error":"device_flow_disabled"})", {}, HostingError::deviceFlowDisabled()},
        {R"({"error":"incorrect_device_code","error_description":"Bad code"})", {}, HostingError::http(400, "Bad code")},
        {R"({"error":"unsupported_grant_type"})", {}, HostingError::http(400, "unsupported_grant_type")},
        {R"({"access_token":""})", {}, HostingError::invalidResponse()},
        {R"({"access_token":7})", {}, HostingError::invalidResponse()},
        {R"({"error":7})", {}, HostingError::invalidResponse()},
        // A token that would end the Authorization header line.
        {R"({"access_token":"gho_1\r\nX-Evil: 1"})", {}, HostingError::invalidResponse()},
        {R"({"access_token":"gho_1\n"})", {}, HostingError::invalidResponse()},
        {R"({"access_token":"gho\u0000"})", {}, HostingError::invalidResponse()},
    };
    for (const Case& c : cases) {
        std::optional<DeviceTokenStatus> status;
        // status stays empty when parseToken throws, and error stays empty when it returns, so
        // each case checks both outcomes at once.
        const auto error = hostingErrorOf([&] { status = DeviceFlow::parseToken(httpResponse(200, c.body)); });
        EXPECT_EQ(status, c.status) << c.body;
        EXPECT_EQ(error, c.error) << c.body;
    }
    // A non-JSON body with a failing status is reported with that status and its text; a 200
    // form-encoded body is not read as a token.
    EXPECT_EQ(hostingErrorOf([] { DeviceFlow::parseToken(httpResponse(503, "down")); }),
              HostingError::http(503, "down"));
    EXPECT_EQ(hostingErrorOf([] { DeviceFlow::parseToken(httpResponse(200, "access_token=x")); }),
              HostingError::invalidResponse());
}

}  // namespace
}  // namespace tarv::hosting
