#include "TarvEngine/Execution/ConfigRead.hpp"

#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Text/Split.hpp"
#include "TarvCore/Text/Trim.hpp"

namespace tarv::engine::ConfigRead {

namespace {

// "^(a\.b|c\.d)$": the names exactly, dots and other punctuation escaped.
std::string exactNames(const std::vector<std::string>& keys) {
    std::string pattern = "^(";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) pattern += '|';
        for (char c : lowered(keys[i])) {
            const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
            if (!plain) pattern += '\\';
            pattern += c;
        }
    }
    return pattern + ")$";
}

// Set for this one run: its value ("yes") reads as a boolean too.
constexpr std::string_view markerKey = "tarv.configread";
constexpr std::string_view markerValue = "yes";

// The failure of a configuration read that gave no answer: what git said
// (its standard error, else its output), with the exit code it ended with.
core::GitError unreadConfiguration(const std::vector<std::string>& arguments, const core::ProcessResult& result) {
    std::string command = "git";
    for (const auto& argument : arguments) command += " " + argument;
    std::string said = core::text::trimmed(result.stderrString());
    if (said.empty()) said = core::text::trimmed(result.stdoutString());
    return core::GitError::commandFailed(std::move(command), result.exitCode, std::move(said));
}

}  // namespace

std::string lowered(std::string_view key) {
    std::string out(key);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::vector<Entry> entries(const GitExecutor& executor, const std::vector<std::string>& keys,
                           const std::optional<std::string>& directory, std::stop_token stop,
                           std::optional<std::string_view> type) {
    std::vector<std::string> names = keys;
    names.emplace_back(markerKey);
    std::vector<std::string> arguments{"-c", std::string(markerKey) + "=" + std::string(markerValue), "config", "-z"};
    if (type) arguments.push_back("--type=" + std::string(*type));
    arguments.insert(arguments.end(), {"--get-regexp", exactNames(names)});
    GitExecutor::Options options;
    options.allowedExitCodes = {0, 1};
    auto result = executor.run(arguments, directory, options, stop);
    const std::string output = result.stdoutString();
    std::vector<Entry> found;
    bool markerSeen = false;
    // Entries "name\nvalue", NUL-terminated; a name without a value has no
    // line break.
    for (std::string_view listed : core::text::split(std::string_view(output), '\0')) {
        if (listed.empty()) continue;
        const auto newline = listed.find('\n');
        Entry entry{std::string(listed.substr(0, newline)), std::nullopt};
        if (newline != std::string_view::npos) entry.value = std::string(listed.substr(newline + 1));
        if (entry.name == markerKey) {
            markerSeen = true;
            continue;
        }
        found.push_back(std::move(entry));
    }
    if (!markerSeen) throw unreadConfiguration(arguments, result);
    return found;
}

}  // namespace tarv::engine::ConfigRead
