#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "TarvCore/Models/CredentialPrompt.hpp"
#include "TarvCore/Models/GitHubSession.hpp"

// Which of git's credential prompts the signed-in hosting session answers by
// itself: the user name and password git itself asks for an HTTPS address on
// the hosting service's web host, nothing else (never a prompt of ssh).
namespace tarv::features::GitHubCredentialAnswer {

// The host of the address git names in its credential prompt, lower-cased;
// none unless the whole text is "https://" (letter case ignored), an
// optional user followed by "@", a host and an optional ":" with a port, and
// nothing else. The user holds no "/", "?", "#", "\", "@", ":" or space
// (git before 2.26 ended the address at the first "/" only); the host only ASCII
// letters, digits, "." and "-"; the port only digits.
//
// Anything more is refused, because git wrote the address differently across
// releases: older ones print the user and the host percent-decoded, so
// "https://github.com/@evil.example" may be the user "github.com/" on
// evil.example as well as a path on github.com, and with
// credential.useHttpPath a path follows the host.
std::optional<std::string> host(std::string_view subject);

// Whether the prompt is git's own "Username for '<address>': " or
// "Password for '<address>': " (exactly those words around the quoted
// address) for an address whose host is the hosting service's web host at
// its default port (none written, or 443). Who asked is not looked at.
//
// Another port is another address to git: the gits that get the bridge set
// the user's credential helpers aside only for the web host's own address
// (GitEnvironment::askpassArguments), so a helper such as `store` would keep
// a token answered for "github.com:8443".
bool namesHostingHost(const core::CredentialPrompt& prompt);

// The session's login for a username prompt and its token for a password
// prompt, when git asked, its askpass key grants the token (the git was
// started with the helpers set aside, and the repository's configuration
// does not change how it reaches the hosting service) and the prompt names
// the hosting service's web host (namesHostingHost); none otherwise (ssh or
// an unknown asker, a git started signed out or routed by the repository,
// no subject, another host or scheme, an address that reads two ways, other
// words, a passphrase or a confirmation).
std::optional<std::string> answer(const core::CredentialPrompt& prompt, const core::GitHubSession& session);

}  // namespace tarv::features::GitHubCredentialAnswer
