#include "TarvCore/Rules/RemoteURLParser.hpp"

#include "TarvCore/Models/HostingDefaults.hpp"

#include <gtest/gtest.h>

using namespace tarv::core;
using Scheme = RemoteURL::Scheme;

namespace {
const std::string web(HostingDefaults::webHost);
}

TEST(RemoteURLParser, ParsesTheThreeForms) {
    struct Case {
        std::string text;
        std::optional<RemoteURL> expected;
    };
    const std::vector<Case> cases = {
        {"git@GitLab.Example.COM:Group/Sub/Repo.git",
         RemoteURL{Scheme::ssh, "gitlab.example.com", "Group/Sub", "Repo", "git@GitLab.Example.COM:Group/Sub/Repo.git"}},
        {"ssh://git@host.example:2222/owner/repo",
         RemoteURL{Scheme::ssh, "host.example", "owner", "repo", "ssh://git@host.example:2222/owner/repo"}},
        {"https://user:secret@github.com/octo/tools.git",
         RemoteURL{Scheme::https, "github.com", "octo", "tools", "https://user:secret@github.com/octo/tools.git"}},
        {"HTTP://Example.org//a//b/", RemoteURL{Scheme::http, "example.org", "a", "b", "HTTP://Example.org//a//b/"}},
        {"git://example.org/o/r", RemoteURL{Scheme::git, "example.org", "o", "r", "git://example.org/o/r"}},
        {"https://example.com/repo.git", RemoteURL{Scheme::https, "example.com", std::nullopt, "repo", "https://example.com/repo.git"}},
        {"file:///srv/git/project.git", RemoteURL{Scheme::file, "", "srv/git", "project", "file:///srv/git/project.git"}},
        {"host.example:owner/name", RemoteURL{Scheme::ssh, "host.example", "owner", "name", "host.example:owner/name"}},
        {"me@box:repo", RemoteURL{Scheme::ssh, "box", std::nullopt, "repo", "me@box:repo"}},
        {"owner/name", RemoteURL{Scheme::https, web, "owner", "name", "owner/name"}},
        {"  owner/name.git\n", RemoteURL{Scheme::https, web, "owner", "name", "owner/name.git"}},
        {"./owner/name", std::nullopt},
        {"~/owner/name", std::nullopt},
        {"owner/", std::nullopt},
        {"/owner/name", std::nullopt},
        {"a/b/c", std::nullopt},
        {"name", std::nullopt},
        {"name:path", std::nullopt},
        {"c:/x/y", std::nullopt},
        {"ftp://example.com/o/r", std::nullopt},
        {"https://example.com", std::nullopt},
        {"https:///o/r", std::nullopt},
        {"https://user@/o/r", std::nullopt},
        {"https://example.com/o/.git", std::nullopt},
        {"https://example.com/", std::nullopt},
        {"https://exa mple.com/o/r", std::nullopt},
        {"owner/na\u00A0me", std::nullopt},
        {"@:o/r", std::nullopt},
        {"file://", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"://", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(RemoteURLParser::parse(c.text), c.expected) << c.text;
}

// The host is the one git and curl connect to: the authority ends at the
// first "/", "?" or "#", and the user part at the last "@" within it.
TEST(RemoteURLParser, ReadsTheHostAsGitFetchesFromIt) {
    struct Case {
        std::string text;
        std::optional<std::string> host;
    };
    const Case cases[] = {
        {"https://evil?@" + web + "/o/r", std::nullopt},
        {"https://evil#@" + web + "/o/r", std::nullopt},
        {"https://evil/@" + web + "/o/r", "evil"},
        {"ssh://evil?@" + web + "/o/r", std::nullopt},
        {"https://a@b@" + web + "/o/r", web},
        {"https://" + web + "/o/r?x@evil", web},
        // An IPv6 address is one host, whatever its colons.
        {"https://[2001:db8::1]/o/r.git", "[2001:db8::1]"},
        {"ssh://git@[2001:DB8::2]:2222/o/r.git", "[2001:db8::2]"},
        {"git@[2001:db8::3]:o/r.git", "[2001:db8::3]"},
        {"[2001:db8::4]:o/r.git", "[2001:db8::4]"},
        {"https://[2001:db8::1]x/o/r.git", std::nullopt},
        {"https://[2001:db8::1/o/r.git", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parsed = RemoteURLParser::parse(c.text);
        EXPECT_EQ(parsed ? std::optional<std::string>(parsed->host) : std::nullopt, c.host) << c.text;
    }
}

TEST(RemoteURL, WebAndPullRequestAddresses) {
    const auto ssh = RemoteURLParser::parse("git@github.com:octo/tools.git");
    EXPECT_EQ(ssh->webURL(), "https://github.com/octo/tools");
    EXPECT_EQ(ssh->pullRequestURL("feature/x y"), "https://github.com/octo/tools/compare/feature/x%20y?expand=1");
    EXPECT_EQ(ssh->pullRequestURL("fix/\u00E4"), "https://github.com/octo/tools/compare/fix/%C3%A4?expand=1");

    const auto lab = RemoteURLParser::parse("https://GITLAB.example.com/g/s/p");
    EXPECT_EQ(lab->pullRequestURL("b"),
              "https://gitlab.example.com/g/s/p/-/merge_requests/new?merge_request%5Bsource_branch%5D=b");
    const auto bucket = RemoteURLParser::parse("https://bitbucket.org/t/r.git");
    EXPECT_EQ(bucket->pullRequestURL("a&b"), "https://bitbucket.org/t/r/pull-requests/new?source=a%26b");

    for (const char* noPage : {"https://example.com/repo.git", "file:///srv/git/project.git"}) {
        const auto url = RemoteURLParser::parse(noPage);
        ASSERT_TRUE(url) << noPage;
        EXPECT_EQ(url->webURL(), std::nullopt);
        EXPECT_EQ(url->pullRequestURL("main"), std::nullopt);
    }
    EXPECT_EQ(RemoteURL::encode(""), "");
    EXPECT_EQ(RemoteURL::encode("aZ09-._~/"), "aZ09-._~/");
    EXPECT_EQ(RemoteURL::encode(std::string("\xFF\x01", 2)), "%FF%01");
}
