#pragma once

#include <optional>
#include <string>
#include <utility>

#include "TarvCore/Models/CredentialPrompt.hpp"
#include "TarvCore/Models/EditableText.hpp"

namespace tarv::features {

// git or ssh asks for a credential: the request as received and the typed
// answer.
struct CredentialPromptState {
    core::CredentialPrompt prompt;
    core::EditableText input;
    // For a question of ssh: the host of the workspace's remote, the
    // connection that asks (its server chose the words of the question).
    std::optional<std::string> sshHost;

    explicit CredentialPromptState(core::CredentialPrompt prompt) : prompt(std::move(prompt)) {}

    bool operator==(const CredentialPromptState&) const = default;
};

}  // namespace tarv::features
