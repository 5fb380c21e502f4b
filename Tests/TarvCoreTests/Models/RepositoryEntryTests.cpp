/*
 * Tests RepositoryEntry: the owner and host it derives from its remote URL, its JSON encoding and
 * strict decoding, and its hash. Encoding writes members in a fixed order and leaves out absent
 * optionals. Decoding must give back every encoded entry and ignore unknown members and null
 * optionals. It must reject any input whose required members are missing, mistyped or out of
 * range.
 */
#include "TarvCore/Models/RepositoryEntry.hpp"

#include <gtest/gtest.h>

using namespace tarv::core;

// Host is lower-cased. A file URL has an empty host yet takes its owner from the segment before
// the repository's. A URL with no such segment has no owner, and a missing or unparseable URL
// gives neither.
TEST(RepositoryEntry, OwnerAndHostComeFromTheRemote) {
    const RepositoryEntry ssh{"/r", "r", "git@GitHub.com:octo/r.git", 0, std::nullopt};
    EXPECT_EQ(ssh.owner(), "octo");
    EXPECT_EQ(ssh.host(), "github.com");
    const RepositoryEntry file{"/r", "r", "file:///srv/r.git", 0, std::nullopt};
    EXPECT_EQ(file.owner(), "srv");
    EXPECT_EQ(file.host(), "");
    const RepositoryEntry noOwner{"/r", "r", "https://example.com/r", 0, std::nullopt};
    EXPECT_EQ(noOwner.owner(), std::nullopt);
    EXPECT_EQ(noOwner.host(), "example.com");
    for (const auto& url : {std::optional<std::string>(), std::optional<std::string>("not a url")}) {
        const RepositoryEntry entry{"/r", "r", url, 0, std::nullopt};
        EXPECT_EQ(entry.owner(), std::nullopt);
        EXPECT_EQ(entry.host(), std::nullopt);
    }
}

TEST(RepositoryEntry, JSONWritesMembersInOrderAndOmitsAbsentOnes) {
    EXPECT_EQ(encodeJSON(RepositoryEntry{"/p", "n", "https://x.org/o/r", 5, true}),
              R"({"path":"/p","name":"n","remoteURL":"https://x.org/o/r","lastOpened":5,"isPrivate":true})");
    EXPECT_EQ(encodeJSON(RepositoryEntry{"/p", "n", std::nullopt, 0, std::nullopt}),
              R"({"path":"/p","name":"n","lastOpened":0})");
    // Bytes that are not UTF-8 cannot be written as JSON text; the path
    // also goes byte for byte beside it.
    EXPECT_EQ(encodeJSON(RepositoryEntry{"/p\xFF", "n\xFF", std::nullopt, 0, std::nullopt}),
              "{\"path\":\"/p\xEF\xBF\xBD\",\"pathBytes\":\"/p%FF\",\"name\":\"n\xEF\xBF\xBD\",\"lastOpened\":0}");
}

TEST(RepositoryEntry, JSONRoundTrip) {
    // The cases carry a quote, a non-ASCII character, a negative time, and a path with a lone 0xE9
    // byte and a literal '%'. They also carry 9007199254740993, which is 2^53 + 1 and which a
    // double cannot hold, so lastOpened must stay an integer.
    for (const RepositoryEntry& entry : {RepositoryEntry{"/a b/\u00E9", "n\"q", "u", -3, false},
                                         RepositoryEntry{"/p", "n", std::nullopt, 9007199254740993, std::nullopt},
                                         RepositoryEntry{"/tmp/nu\xE9" "dir 100%", "nu", std::nullopt, 1, std::nullopt}}) {
        EXPECT_EQ(decodeRepositoryEntry(encodeJSON(entry)), entry);
    }
}

TEST(RepositoryEntry, JSONDecodingIsStrict) {
    const RepositoryEntry minimal{"/p", "n", std::nullopt, 7, std::nullopt};
    struct Case {
        const char* json;
        std::optional<RepositoryEntry> expected;
    };
    const std::vector<Case> cases = {
        {R"({"path":"/p","name":"n","lastOpened":7})", minimal},
        {R"({"path":"/p","name":"n","lastOpened":7,"remoteURL":null,"isPrivate":null,"extra":[1]})", minimal},
        {R"({"lastOpened":7,"name":"n","path":"/p","isPrivate":false})",
         RepositoryEntry{"/p", "n", std::nullopt, 7, false}},
        {R"({"path":"/p","name":"n"})", std::nullopt},
        {R"({"path":"/p","lastOpened":7})", std::nullopt},
        {R"({"Path":"/p","name":"n","lastOpened":7})", std::nullopt},
        {R"({"path":"/p","name":"n","lastOpened":1.5})", std::nullopt},
        {R"({"path":"/p","name":"n","lastOpened":true})", std::nullopt},
        {R"({"path":"/p","name":"n","lastOpened":"7"})", std::nullopt},
        {R"({"path":"/p","name":"n","lastOpened":null})", std::nullopt},
        {R"({"path":"/p","name":"n","lastOpened":18446744073709551615})", std::nullopt},
        {R"({"path":1,"name":"n","lastOpened":7})", std::nullopt},
        {R"({"path":"/p","name":"n","lastOpened":7,"remoteURL":3})", std::nullopt},
        {R"({"path":"/p","name":"n","lastOpened":7,"isPrivate":"yes"})", std::nullopt},
        // The bytes of the path, where they read as it; else the text.
        {"{\"path\":\"/p\xEF\xBF\xBD\",\"pathBytes\":\"/p%e9\",\"name\":\"n\",\"lastOpened\":7}",
         RepositoryEntry{"/p\xE9", "n", std::nullopt, 7, std::nullopt}},
        {R"({"path":"/q","pathBytes":"/p%E9","name":"n","lastOpened":7})",
         RepositoryEntry{"/q", "n", std::nullopt, 7, std::nullopt}},
        {R"({"path":"/p","pathBytes":"/p%E","name":"n","lastOpened":7})", minimal},
        {R"({"path":"/p","pathBytes":1,"name":"n","lastOpened":7})", minimal},
        {R"([{"path":"/p","name":"n","lastOpened":7}])", std::nullopt},
        {"not json", std::nullopt},
        {"", std::nullopt},
    };
    // pathBytes is taken only when its escapes are whole, in either hex case, and its bytes read
    // as text give the path. So "/p%E9" beside "/q" leaves "/q", and "%E" or a number leaves the
    // path. A lastOpened that is fractional, quoted, boolean, null or 2^64 − 1 fails, as do
    // wrong-case names and non-object input.
    for (const auto& c : cases) EXPECT_EQ(decodeRepositoryEntry(c.json), c.expected) << c.json;
}

// A copy hashes alike, and clearing isPrivate changes the hash, so absent and present optionals
// hash apart.
TEST(RepositoryEntry, HashAgreesWithEquality) {
    const RepositoryEntry a{"/p", "n", "u", 1, true};
    RepositoryEntry b = a;
    EXPECT_EQ(std::hash<RepositoryEntry>{}(a), std::hash<RepositoryEntry>{}(b));
    b.isPrivate = std::nullopt;
    EXPECT_NE(std::hash<RepositoryEntry>{}(a), std::hash<RepositoryEntry>{}(b));
}
