#pragma once

#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace tarv::core {

// A write that git finished (exit code 0) while it reported problems on the
// way: files it could not remove or replace, paths it left behind; or one
// that was made while another program changed what it acted on, and kept
// what that would have lost. The write happened; `said` holds git's own
// lines about them (its errors and those warnings, with the lines that
// belong to them) or this program's notice, for the user to read after the
// success.
struct WriteWarnings : std::exception {
    std::string command;
    std::string said;
    // `said` in English where it is this program's own notice (`said` is
    // then Spanish); empty where `said` serves every language (git's words).
    std::string englishSaid = {};
    // A ref the write kept work under before it ran (the commits a switch
    // away from a detached HEAD left behind); none when it kept nothing.
    std::optional<std::string> keptRef = std::nullopt;
    // The branch HEAD names after a switch that happened with them, as git
    // tells it (see BranchSwitch::branch); none for other writes.
    std::optional<std::string> branch = std::nullopt;

    WriteWarnings(std::string command, std::string said) : command(std::move(command)), said(std::move(said)) {}
    WriteWarnings(std::string command, std::string spanish, std::string english)
        : command(std::move(command)), said(std::move(spanish)), englishSaid(std::move(english)) {}

    const char* what() const noexcept override { return "write finished with warnings"; }

    bool operator==(const WriteWarnings& other) const {
        return command == other.command && said == other.said && englishSaid == other.englishSaid;
    }
};

}  // namespace tarv::core
