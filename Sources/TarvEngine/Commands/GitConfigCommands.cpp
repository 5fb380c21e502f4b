#include "TarvEngine/Commands/GitConfigCommands.hpp"

#include "TarvCore/Text/Split.hpp"
#include "TarvCore/Text/Trim.hpp"
#include "TarvEngine/Execution/ConfigRead.hpp"

namespace tarv::engine {

namespace {

// Adds the non-blank lines of `text`, trimmed, to `values`.
void addLines(std::string_view text, std::vector<std::string>& values) {
    for (std::string_view line : core::text::split(text, '\n')) {
        std::string_view value = core::text::trimmedView(line);
        if (!value.empty()) values.emplace_back(value);
    }
}

}  // namespace

std::vector<std::vector<std::string>> GitConfigCommands::valuesOfKeys(const std::vector<std::string>& keys,
                                                                      const std::optional<std::string>& directory,
                                                                      std::stop_token stop) const {
    std::vector<std::vector<std::string>> values(keys.size());
    if (keys.empty()) return values;
    for (const auto& entry : ConfigRead::entries(executor, keys, directory, stop)) {
        if (!entry.value) continue;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (ConfigRead::lowered(keys[i]) == entry.name) addLines(*entry.value, values[i]);
        }
    }
    return values;
}

std::vector<std::string> GitConfigCommands::values(const std::string& key, const std::optional<std::string>& directory,
                                                   std::stop_token stop) const {
    auto result = executor.run({"config", "--get-all", key}, directory, {.allowedExitCodes = {0, 1}}, stop);
    const std::string output = result.stdoutString();
    std::vector<std::string> values;
    addLines(output, values);
    return values;
}

std::optional<std::string> GitConfigCommands::value(const std::string& key, const std::optional<std::string>& directory,
                                                    std::stop_token stop) const {
    auto all = values(key, directory, stop);
    if (all.empty()) return std::nullopt;
    return all.back();
}

void GitConfigCommands::setGlobal(const std::string& key, const std::string& value, std::stop_token stop) const {
    executor.run({"config", "--global", key, value}, std::nullopt, {.readOnly = false}, stop);
}

}  // namespace tarv::engine
