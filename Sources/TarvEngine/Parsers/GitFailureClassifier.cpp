/*
 * Turns git's error text into a RemoteFailure. `classifyPhrases` lower-cases the text and tests
 * phrase groups in a fixed order, and the first match decides the kind, while `url` pulls an
 * address from the original text for kinds that carry one. `classify` then attaches a bounded copy
 * of the message, without the prompt lines when the sign-in was cancelled. `classifyLocal` keeps
 * only the LFS and signing kinds.
 */
#include "TarvEngine/Parsers/GitFailureClassifier.hpp"

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "TarvCore/Text/Split.hpp"
#include "TarvCore/Text/Trim.hpp"
#include "TarvCore/Text/Unicode.hpp"

namespace tarv::engine {

namespace {

using core::RemoteFailure;

// `lower` must already be lower case; every phrase is written in lower case.
bool containsAny(const std::string& lower, std::initializer_list<std::string_view> phrases) {
    for (std::string_view phrase : phrases) {
        if (lower.find(phrase) != std::string::npos) return true;
    }
    return false;
}

bool isTokenSeparator(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

bool isTrimmedFromURL(char c) {
    switch (c) {
        // Quotes, brackets and trailing punctuation that surround or end an address in prose.
        case '\'': case '"': case '<': case '>': case '(': case ')': case '.': case ',': case ';':
            return true;
        default:
            return false;
    }
}

// The first "https://" address in the text, from the words after `after`
// (when given) on, that contains `containing` (when given).
std::optional<std::string> url(std::string_view text, std::optional<std::string_view> containing,
                               std::optional<std::string_view> after) {
    // Tokens are cut from the original text, not a lowered copy, so the returned address keeps its
    // case.
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isTokenSeparator(text[i])) ++i;
        std::size_t start = i;
        while (i < text.size() && !isTokenSeparator(text[i])) ++i;
        if (i > start) tokens.push_back(text.substr(start, i - start));
    }

    std::size_t start = 0;
    if (after) {
        std::string lowerAfter = core::text::lowercased(*after);
        auto words = core::text::split(std::string_view(lowerAfter), ' ');
        bool found = false;
        // Each word of `after` must begin its token, case-insensitively, so "location:" matches
        // "location". The address search starts after the first such run, and no run means no
        // address.
        for (std::size_t position = 0; position < tokens.size() && !found; ++position) {
            bool matches = true;
            for (std::size_t k = 0; k < words.size(); ++k) {
                if (position + k >= tokens.size() ||
                    !core::text::lowercased(tokens[position + k]).starts_with(words[k])) {
                    matches = false;
                    break;
                }
            }
            if (matches) {
                start = position + words.size();
                found = true;
            }
        }
        if (!found) return std::nullopt;
    }

    for (std::size_t k = start; k < tokens.size(); ++k) {
        std::string_view token = tokens[k];
        while (!token.empty() && isTrimmedFromURL(token.front())) token.remove_prefix(1);
        while (!token.empty() && isTrimmedFromURL(token.back())) token.remove_suffix(1);
        if (!token.starts_with("https://")) continue;
        if (containing && token.find(*containing) == std::string_view::npos) continue;
        return std::string(token);
    }
    return std::nullopt;
}

// At most this many bytes of git's message are kept: a hook may print a
// great deal, and all of it is drawn.
constexpr std::size_t keptBytes = 16 * 1024;

std::string kept(std::string_view text) {
    std::string whole = core::text::trimmed(text);
    if (whole.size() <= keptBytes) return whole;
    std::size_t end = keptBytes;
    // Cut at a line's end where there is one, else at a character's start.
    const std::size_t lineEnd = whole.rfind('\n', end);
    // For a 20000-byte message whose last newline before byte 16384 is at 12000, 12000 bytes are
    // kept. If that newline is at 3000, below half, the cut instead backs up from 16384 over UTF-8
    // continuation bytes (10xxxxxx) to a character's first byte.
    if (lineEnd != std::string::npos && lineEnd > keptBytes / 2) {
        end = lineEnd;
    } else {
        while (end > 0 && (static_cast<unsigned char>(whole[end]) & 0xC0) == 0x80) --end;
    }
    whole.resize(end);
    whole += "\n…";
    return whole;
}

// What git writes when its askpass program gives no answer (the user
// cancelled the prompt): the program's path, then git giving up on the
// prompt ("could not read Username for '…': terminal prompts disabled").
constexpr std::string_view askpassUnanswered = "unable to read askpass response from";

// `text` without git's report of the unanswered prompt: those lines name a
// temporary path and a terminal the user never had, and the sentence says
// what happened. Whatever else git or the server said stays.
std::string withoutPromptReport(std::string_view text) {
    std::string rest;
    for (std::string_view line : core::text::split(text, '\n')) {
        const std::string lower = core::text::lowercased(line);
        // Lines are compared in lower case but kept as written; the remaining lines are rejoined
        // with '\n'.
        if (lower.find(askpassUnanswered) != std::string::npos) continue;
        if (containsAny(lower, {"could not read username", "could not read password"})) continue;
        if (!rest.empty()) rest += '\n';
        rest += line;
    }
    return rest;
}

}  // namespace

RemoteFailure GitFailureClassifier::classify(std::string_view text) {
    RemoteFailure failure = classifyPhrases(text);
    // Only a cancelled sign-in strips the prompt lines; every other kind keeps git's whole text,
    // bounded.
    if (std::holds_alternative<RemoteFailure::SignInCancelled>(failure.value)) {
        failure.gitMessage = kept(withoutPromptReport(text));
    } else {
        failure.gitMessage = kept(text);
    }
    return failure;
}

RemoteFailure GitFailureClassifier::classifyPhrases(std::string_view text) {
    const std::string lower = core::text::lowercased(text);

    // Order decides the kind when several phrases appear. LFS and signing come first, and these
    // two are the only kinds classifyLocal accepts.
    if (containsAny(lower, {"git-lfs filesystem not found", "configured for git lfs but 'git-lfs' was not found",
                            "'lfs' is not a git command"}))
        return RemoteFailure::lfsMissing();
    if (containsAny(lower, {"gpg failed to sign", "cannot run gpg", "failed to sign the data", "error: load key"}))
        return RemoteFailure::signingFailed();
    if (containsAny(lower, {"saml sso", "saml enforcement", "single sign-on"}))
        return RemoteFailure::ssoRequired(url(text, "/sso", std::nullopt));
    if (containsAny(lower, {"this repository moved", "repository has moved"}))
        return RemoteFailure::repositoryMoved(url(text, std::nullopt, "new location"));
    if (containsAny(lower, {"permission denied (publickey"})) return RemoteFailure::sshKeyMissing();
    if (containsAny(lower, {"host key verification failed", "remote host identification has changed"}))
        return RemoteFailure::hostKeyChanged();
    // This is tested before the credential phrases, because a cancelled prompt also writes "could
    // not read Username … terminal prompts disabled", which would otherwise read as an
    // authentication failure.
    if (lower.find(askpassUnanswered) != std::string::npos) return RemoteFailure::signInCancelled();
    if (containsAny(lower, {"could not read username", "could not read password", "authentication failed",
                            "invalid username or password", "terminal prompts disabled", "returned error: 401",
                            "bad credentials"}))
        return RemoteFailure::authenticationFailed();
    // A 403 and refusal wording are tested before the not-found phrases, so text with both reads
    // as permission denied.
    if (containsAny(lower, {"returned error: 403", "permission to", "access denied", "denied to"}))
        return RemoteFailure::permissionDenied();
    // This also matches a "repository '" line when "not found" appears anywhere in the text.
    if (containsAny(lower, {"repository not found", "returned error: 404", "does not appear to be a git repository"}) ||
        (lower.find("repository '") != std::string::npos && lower.find("not found") != std::string::npos))
        return RemoteFailure::repositoryNotFound();
    if (containsAny(lower, {"could not resolve host", "network is unreachable", "connection timed out",
                            "failed to connect", "connection refused", "operation timed out", "could not connect"}))
        return RemoteFailure::networkUnavailable();
    // Tested before non-fast-forward, so text with both reads as divergent branches.
    if (containsAny(lower, {"divergent branches", "not possible to fast-forward", "need to specify how to reconcile"}))
        return RemoteFailure::divergentBranches();
    if (containsAny(lower, {"non-fast-forward", "fetch first", "tip of your current branch is behind", "[rejected]"}))
        return RemoteFailure::nonFastForward();
    if (containsAny(lower, {"has no upstream branch", "no tracking information", "no upstream configured"}))
        return RemoteFailure::noUpstream();
    if (containsAny(lower, {"no configured push destination", "no remote repository specified", "no such remote"}))
        return RemoteFailure::noRemote();
    if (containsAny(lower, {"hook declined", "pre-receive hook", "pre-push hook", "hook rejected"}))
        return RemoteFailure::hookRejected();

    auto lines = core::text::split(text, '\n');
    // When nothing matched, the kind carries git's first line, trimmed, or an empty string when
    // split yields no lines.
    if (lines.empty()) return RemoteFailure::other("");
    return RemoteFailure::other(core::text::trimmed(lines.front()));
}

std::optional<RemoteFailure> GitFailureClassifier::classifyLocal(std::string_view text) {
    RemoteFailure failure = classify(text);
    // classify runs in full, so a returned failure carries its gitMessage too.
    if (std::holds_alternative<RemoteFailure::LfsMissing>(failure.value) ||
        std::holds_alternative<RemoteFailure::SigningFailed>(failure.value))
        return failure;
    return std::nullopt;
}

}  // namespace tarv::engine
