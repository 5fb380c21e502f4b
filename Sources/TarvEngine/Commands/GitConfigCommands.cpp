#include "TarvEngine/Commands/GitConfigCommands.hpp"

#include <algorithm>

#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Text/Split.hpp"
#include "TarvCore/Text/Trim.hpp"
#include "TarvEngine/Execution/ConfigRead.hpp"

namespace tarv::engine {

namespace {

// The listing of where each setting comes from holds a name and a path per
// setting: no real configuration comes near this.
constexpr std::size_t maxOriginListing = 4 * 1024 * 1024;

// `path` as git, run in `directory`, opens it.
std::string fromDirectory(const std::string& directory, const std::string& path) {
    return path.front() == '/' ? path : directory + "/" + path;
}

void addOnce(std::vector<std::string>& files, std::string file) {
    if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(std::move(file));
}

// The value of the variable `name` the executor's git gets; empty where it
// is unset or empty, both of which git reads as unset.
std::string setValue(const GitExecutor& executor, const std::string& name) {
    return executor.environmentValue(name).value_or(std::string());
}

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

namespace tarv::engine {

core::UserExcludes GitConfigCommands::userExcludes(const std::string& directory, std::stop_token stop) const {
    core::UserExcludes found;
    found.file = excludesFile(directory, stop);
    found.configFiles = configFiles(directory, stop);
    return found;
}

std::optional<std::string> GitConfigCommands::excludesFile(const std::string& directory, std::stop_token stop) const {
    std::vector<ConfigRead::Entry> set;
    try {
        set = ConfigRead::entries(executor, {"core.excludesFile"}, directory, stop, "path");
    } catch (const core::GitError&) {
        // A value git cannot expand ("~nobody/x") or a key without one:
        // git's own commands refuse it and read no such file.
        return std::nullopt;
    }
    if (set.empty()) return xdgFile("ignore");
    const std::optional<std::string>& value = set.back().value;
    if (!value || value->empty()) return std::nullopt;
    return fromDirectory(directory, *value);
}

std::vector<std::string> GitConfigCommands::configFiles(const std::string& directory, std::stop_token stop) const {
    std::vector<std::string> files;
    try {
        const auto listing = executor.runBounded({"config", "-z", "--list", "--show-origin", "--name-only"}, directory,
                                                 {}, maxOriginListing, stop);
        // "origin NUL name NUL" per setting; only files are followed (not
        // the command line, a blob or standard input).
        const std::string output = listing ? listing->stdoutString() : std::string();
        const auto pieces = core::text::split(output, '\0', {.omittingEmpty = false});
        constexpr std::string_view fromFile = "file:";
        for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
            const std::string_view origin = pieces[i];
            if (origin.size() > fromFile.size() && origin.substr(0, fromFile.size()) == fromFile) {
                addOnce(files, fromDirectory(directory, std::string(origin.substr(fromFile.size()))));
            }
        }
    } catch (const core::GitError&) {
        // A configuration git cannot read: the global files still tell when
        // it is mended there.
    }
    if (const auto global = executor.environmentValue("GIT_CONFIG_GLOBAL")) {
        if (!global->empty()) addOnce(files, fromDirectory(directory, *global));
        return files;
    }
    if (const std::string home = setValue(executor, "HOME"); !home.empty()) addOnce(files, home + "/.gitconfig");
    if (auto xdg = xdgFile("config")) addOnce(files, std::move(*xdg));
    return files;
}

std::optional<std::string> GitConfigCommands::xdgFile(const std::string& name) const {
    if (const std::string base = setValue(executor, "XDG_CONFIG_HOME"); !base.empty()) return base + "/git/" + name;
    if (const std::string home = setValue(executor, "HOME"); !home.empty()) return home + "/.config/git/" + name;
    return std::nullopt;
}

}  // namespace tarv::engine
