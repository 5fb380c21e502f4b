/*
 * Reads a credential prompt's text in two ways. parse sorts the trimmed, lower-cased text into a
 * kind and pulls out a quoted subject. sshAsker takes a kind that is already set and looks at the
 * exact opening words of the message. From these it tells ssh's own questions apart from the ones
 * ssh relays from its server.
 */
#include "TarvCore/Rules/CredentialPromptParser.hpp"

#include "TarvCore/Rules/Trimmed.hpp"
#include "TarvCore/Text/Unicode.hpp"

namespace tarv::core::CredentialPromptParser {

namespace {

using Kind = CredentialPrompt::Kind;

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }
bool startsWith(std::string_view text, std::string_view part) { return text.substr(0, part.size()) == part; }

// The text strictly between the first "'" and the last "'" after it; none when
// there are not two quotes or nothing is between them.
std::optional<std::string> quoted(std::string_view text) {
    const std::size_t open = text.find('\'');
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t close = text.rfind('\'');
    // With a single quote, rfind finds that same quote. With "'x'", open is 0 and close is 2, so
    // the subject is "x".
    if (close == open) return std::nullopt;
    if (close == open + 1) return std::nullopt;
    return std::string(text.substr(open + 1, close - open - 1));
}

}  // namespace

Parsed parse(std::string_view prompt) {
    const std::string_view t = trimmedView(prompt);
    const std::string l = text::lowercased(t);
    Parsed result;
    result.subject = quoted(t);
    // The order of these tests settles ties. A yes/no question that mentions a passphrase is still
    // a confirmation, and a prompt that matches nothing is a password.
    if (contains(l, "(yes/no") || startsWith(l, "are you sure you want to continue connecting")) {
        result.kind = Kind::confirmation;
    } else if (contains(l, "passphrase") || contains(l, "pin for")) {
        result.kind = Kind::passphrase;
    } else if (startsWith(l, "username")) {
        result.kind = Kind::username;
    } else {
        result.kind = Kind::password;
    }
    return result;
}

SshAsker sshAsker(const CredentialPrompt& prompt) {
    const std::string_view t = trimmedView(prompt.message);
    if (prompt.kind == Kind::confirmation &&
        (startsWith(t, "The authenticity of host '") ||
         startsWith(t, "Are you sure you want to continue connecting"))) {
        return SshAsker::hostKey;
    }
    // This is matched case-sensitively against the trimmed message, not against the lower-cased
    // text that parse uses.
    if (prompt.kind == Kind::passphrase && startsWith(t, "Enter passphrase for key '")) return SshAsker::keyPassphrase;
    return SshAsker::server;
}

}  // namespace tarv::core::CredentialPromptParser
