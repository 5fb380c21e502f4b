#include "TarvFeatures/Auth/GitHubCredentialAnswer.hpp"

#include <algorithm>

#include "TarvCore/Models/HostingDefaults.hpp"
#include "TarvCore/Rules/Trimmed.hpp"
#include "TarvCore/Text/Unicode.hpp"

namespace tarv::features::GitHubCredentialAnswer {

namespace {

constexpr std::string_view scheme = "https://";
// The port git leaves out of an https address when it matches a
// configuration key to it, written out or not.
constexpr std::string_view defaultPort = "443";

bool startsWithHTTPS(std::string_view text) {
    if (text.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != scheme[i]) return false;
    }
    return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHostCharacter(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-';
}

bool all(std::string_view text, bool (*test)(char)) { return std::all_of(text.begin(), text.end(), test); }

// The words git puts around the quoted address of its credential prompts.
bool isGitsWording(std::string_view message, std::string_view subject) {
    const std::string_view t = core::trimmedView(message);
    for (const std::string_view what : {std::string_view("Username"), std::string_view("Password")}) {
        const std::string expected = std::string(what) + " for '" + std::string(subject) + "':";
        if (t == expected) return true;
    }
    return false;
}

// The host and port of `subject` as `host` reads them (the port empty when
// none is written); none where `host` gives none.
struct Authority {
    std::string host;
    std::string_view port;
};

std::optional<Authority> authority(std::string_view subject) {
    if (!startsWithHTTPS(subject)) return std::nullopt;
    std::string_view rest = subject.substr(scheme.size());
    if (const std::size_t at = rest.find('@'); at != std::string_view::npos) {
        if (rest.substr(0, at).find_first_of("/?#\\@: ") != std::string_view::npos) return std::nullopt;
        rest.remove_prefix(at + 1);
    }
    std::string_view name = rest;
    std::string_view port;
    if (const std::size_t colon = rest.find(':'); colon != std::string_view::npos) {
        name = rest.substr(0, colon);
        port = rest.substr(colon + 1);
        if (port.empty() || !all(port, isDigit)) return std::nullopt;
    }
    if (name.empty() || !all(name, isHostCharacter)) return std::nullopt;
    return Authority{core::text::lowercased(name), port};
}

}  // namespace

std::optional<std::string> host(std::string_view subject) {
    auto parsed = authority(subject);
    if (!parsed) return std::nullopt;
    return std::move(parsed->host);
}

bool namesHostingHost(const core::CredentialPrompt& prompt) {
    if (!prompt.subject || !isGitsWording(prompt.message, *prompt.subject)) return false;
    const auto parsed = authority(*prompt.subject);
    return parsed && parsed->host == core::HostingDefaults::webHost &&
           (parsed->port.empty() || parsed->port == defaultPort);
}

std::optional<std::string> answer(const core::CredentialPrompt& prompt, const core::GitHubSession& session) {
    // ssh's prompts are never answered, whatever they say: an SSH server
    // may word its own questions exactly like git's.
    if (prompt.asker != core::CredentialPrompt::Asker::git) return std::nullopt;
    // Only a git started with the user's helpers set aside, on a route the
    // repository did not choose, gets the token.
    if (!prompt.grant.allowsToken()) return std::nullopt;
    if (!namesHostingHost(prompt)) return std::nullopt;
    switch (prompt.kind) {
        case core::CredentialPrompt::Kind::username:
            return session.login;
        case core::CredentialPrompt::Kind::password:
            return session.token;
        case core::CredentialPrompt::Kind::passphrase:
        case core::CredentialPrompt::Kind::confirmation:
            break;
    }
    return std::nullopt;
}

}  // namespace tarv::features::GitHubCredentialAnswer
