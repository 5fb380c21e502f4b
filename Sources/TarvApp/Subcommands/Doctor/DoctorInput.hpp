#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "TarvCore/Localization/Language.hpp"
#include "TarvCore/Models/EnvironmentReport.hpp"

namespace tarv::app {

// The facts the doctor report is made of.
struct DoctorInput {
    // What `ssh-add -l` said about the agent.
    struct SSHStatus {
        // The agent answered and holds this many keys.
        struct Keys {
            std::int64_t count;
            bool operator==(const Keys&) const = default;
        };
        struct NoKeys {
            bool operator==(const NoKeys&) const = default;
        };
        struct NoAgent {
            bool operator==(const NoAgent&) const = default;
        };
        std::variant<Keys, NoKeys, NoAgent> value;

        static SSHStatus keys(std::int64_t count) { return {Keys{count}}; }
        static SSHStatus noKeys() { return {NoKeys{}}; }
        static SSHStatus noAgent() { return {NoAgent{}}; }

        bool operator==(const SSHStatus&) const = default;
    };

    // A git that was found but failed when asked its version (a broken
    // ~/.gitconfig makes every git fail so): its path and what it wrote.
    struct FailingGit {
        std::string path;
        std::string said;
        bool operator==(const FailingGit&) const = default;
    };

    // The keeper every writing git runs under, when it cannot be run: its
    // path, and whether it is missing or there but not runnable.
    struct KeeperProblem {
        std::string path;
        bool missing = true;
        bool operator==(const KeeperProblem&) const = default;
    };

    core::EnvironmentReport report;
    SSHStatus ssh;
    std::string terminalDescription;
    core::Language language = core::Language::en;
    // Set when the git probe failed so; the report is then the empty one.
    std::optional<FailingGit> failingGit = std::nullopt;
    // Set when the keeper cannot be run: every write then fails.
    std::optional<KeeperProblem> keeper = std::nullopt;

    bool operator==(const DoctorInput&) const = default;
};

}  // namespace tarv::app
