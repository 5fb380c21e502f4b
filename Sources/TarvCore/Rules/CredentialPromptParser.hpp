#pragma once

#include "TarvCore/Models/CredentialPrompt.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tarv::core::CredentialPromptParser {

struct Parsed {
    CredentialPrompt::Kind kind = CredentialPrompt::Kind::password;
    std::optional<std::string> subject;

    bool operator==(const Parsed&) const = default;
};

// Classifies a prompt text: a yes/no question, a passphrase or PIN, a user
// name, else a password; the subject is the text between its first single
// quote and the last one after it. Never fails.
Parsed parse(std::string_view prompt);

// Who words a question that came from ssh. The ssh client on this machine
// asks two questions of its own: whether to trust a host key it does not
// know ("The authenticity of host '…' can't be established. … (yes/no/
// [fingerprint])?") and for the passphrase of one of the user's key files
// ("Enter passphrase for key '/k': "), whose answer stays on this machine.
// Every other question of ssh relays its server's words (keyboard-
// interactive; ssh puts "(user@host) " in front of them, so a server
// cannot make its question read as one of the client's).
enum class SshAsker { server, hostKey, keyPassphrase };
SshAsker sshAsker(const CredentialPrompt& prompt);

}  // namespace tarv::core::CredentialPromptParser
