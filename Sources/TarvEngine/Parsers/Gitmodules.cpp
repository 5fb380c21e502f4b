/*
 * Builds the git config query that lists a ".gitmodules" file's fetch settings, and reads its
 * NUL-separated "key\nvalue" output into a map of entries keyed by submodule name. The query's
 * output goes to read, and nameAt and settingOf then search the filled map. nameIn cuts a
 * submodule name out of a key by checking only the key's fixed start and end, so a name may itself
 * contain dots.
 */
#include "TarvEngine/Parsers/Gitmodules.hpp"

#include <algorithm>

#include "TarvEngine/Parsers/ByteText.hpp"

namespace tarv::engine {

namespace {

constexpr std::string_view section = "submodule.";
constexpr std::string_view pathKey = ".path";
constexpr std::string_view fetchKey = ".fetchrecursesubmodules";

// The subsection of "submodule.<name><variable>", if `key` is one.
std::optional<std::string> nameIn(std::string_view key, std::string_view variable) {
    // The size check rejects an empty name. "submodule..path" is 15 characters, exactly 10 for the
    // prefix plus 5 for ".path", so it is refused.
    if (!key.starts_with(section) || !key.ends_with(variable) || key.size() <= section.size() + variable.size()) {
        return std::nullopt;
    }
    // Example: "submodule.lib/a.path" gives "lib/a".
    return std::string(key.substr(section.size(), key.size() - section.size() - variable.size()));
}

}  // namespace

std::vector<std::string> Gitmodules::arguments(const std::string& sourceOption, const std::string& source) {
    // git puts section and variable in lower case before matching; the
    // subsection (the name) keeps its case.
    return {"config", "-z", sourceOption, source, "--get-regexp",
            "^(fetch\\.recursesubmodules|submodule\\..*\\.(path|fetchrecursesubmodules))$"};
}

Gitmodules Gitmodules::read(std::string_view listing) {
    Gitmodules file;
    for (const std::string_view entry : bytes::split(listing, '\0')) {
        const std::size_t newline = entry.find('\n');
        const std::string_view key = entry.substr(0, newline);
        // A key written without "=" is a true boolean (and no path).
        const std::optional<std::string> value =
            newline == std::string_view::npos ? std::nullopt : std::optional(std::string(entry.substr(newline + 1)));
        if (key == "fetch.recursesubmodules") {
            file.fetchRecurse = value.value_or("true");
        } else if (const auto name = nameIn(key, fetchKey)) {
            // Indexing the map creates an entry with an empty path when a name has only a fetch
            // setting.
            file.byName[*name].fetchRecurse = value.value_or("true");
        } else if (const auto named = nameIn(key, pathKey); named && value) {
            file.byName[*named].path = *value;
        }
    }
    return file;
}

std::optional<std::string> Gitmodules::nameAt(std::string_view path) const {
    // The map is ordered by name, so when two names share a path, the name that sorts first is
    // returned.
    for (const auto& [name, entry] : byName) {
        if (entry.path == path) return name;
    }
    return std::nullopt;
}

std::optional<std::string> Gitmodules::settingOf(const std::string& name) const {
    const auto entry = byName.find(name);
    // Returns nullopt both for an unknown name and for a known name that has no setting.
    return entry == byName.end() ? std::nullopt : entry->second.fetchRecurse;
}

}  // namespace tarv::engine
