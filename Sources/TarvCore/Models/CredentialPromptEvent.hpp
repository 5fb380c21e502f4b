#pragma once

#include <cstdint>
#include <utility>
#include <variant>

#include "TarvCore/Models/CredentialPrompt.hpp"

namespace tarv::core {

// What the credential broker tells the program, in the order it happened:
// a prompt git or ssh raised, or the end of one that went unanswered (the
// git that asked ended, or its time to answer ran out) and that the broker
// answered with nothing. An ended prompt takes no answer any more.
struct CredentialPromptEvent {
    struct Ended {
        std::int64_t id = 0;
        bool operator==(const Ended&) const = default;
    };

    std::variant<CredentialPrompt, Ended> value;

    CredentialPromptEvent(CredentialPrompt prompt) : value(std::move(prompt)) {}  // NOLINT: implicit on purpose
    CredentialPromptEvent(Ended ended) : value(ended) {}                          // NOLINT: implicit on purpose

    bool operator==(const CredentialPromptEvent&) const = default;
};

}  // namespace tarv::core
