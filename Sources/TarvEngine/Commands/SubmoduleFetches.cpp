#include "TarvEngine/Commands/SubmoduleFetches.hpp"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Errors/ProcessError.hpp"
#include "TarvEngine/Environment/GitEnvironment.hpp"
#include "TarvEngine/Parsers/SubmoduleRecursion.hpp"

namespace tarv::engine {

namespace {

// The largest ".gitmodules" whose submodules are looked for.
constexpr std::uintmax_t maxGitmodulesBytes = 16 * 1024 * 1024;
// The most of a listing of submodules or settings that is read.
constexpr std::size_t maxListing = 1024 * 1024;
// The most of the remote-tracking branches' listing that is read.
constexpr std::size_t maxRefListing = 16 * 1024 * 1024;
// The most branches a fetch moved that are looked into for the commits
// they record; past it every submodule fetched on demand is fetched.
constexpr std::size_t maxMovedTips = 64;

struct Submodule {
    std::string name;
    std::string path;
};

// ref name -> commit
using Tips = std::map<std::string, std::string>;

// The pieces of `text` between NULs.
std::vector<std::string_view> nulSeparated(std::string_view text) {
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\0'), text.size());
        pieces.push_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return pieces;
}

// git's output, read to `bound`; none past it or when git fails.
std::optional<core::ProcessResult> bounded(const GitExecutor& executor, const std::vector<std::string>& arguments,
                                           const std::string& folder, std::set<std::int32_t> allowed,
                                           std::size_t bound, std::stop_token stop) {
    GitExecutor::Options options;
    options.allowedExitCodes = std::move(allowed);
    try {
        return executor.runBounded(arguments, folder, options, bound, stop);
    } catch (const core::GitError&) {
        return std::nullopt;
    }
}

// Whether the working tree in `folder` has a ".gitmodules", which every
// submodule git adds brings, of a size a person's submodules make: without
// one no git of the program looks for submodules.
bool mayHaveSubmodules(const std::string& folder) {
    const std::filesystem::path file = std::filesystem::path(folder) / ".gitmodules";
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return false;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    return !error && size <= maxGitmodulesBytes;
}

// The checked-out submodules of the repository in `folder`.
std::vector<Submodule> populated(const GitExecutor& executor, const std::string& folder, std::stop_token stop) {
    if (!mayHaveSubmodules(folder)) return {};
    const auto listing = bounded(executor,
                                 {"submodule", "foreach", "--quiet", R"(printf '%s\0%s\0' "$name" "$sm_path")"},
                                 folder, {0}, maxListing, stop);
    if (!listing) return {};
    const auto pieces = nulSeparated(listing->stdoutBytes());
    std::vector<Submodule> submodules;
    for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
        if (pieces[i + 1].empty()) continue;
        submodules.push_back({std::string(pieces[i]), std::string(pieces[i + 1])});
    }
    return submodules;
}

SubmoduleRecursion settings(const GitExecutor& executor, const std::string& folder, std::stop_token stop) {
    const auto listing = bounded(executor, SubmoduleRecursion::settingsArguments(), folder, {0, 1}, maxListing, stop);
    return SubmoduleRecursion::read(listing ? listing->stdoutBytes() : std::string_view());
}

// The tips of the branches a fetch writes; none when git cannot list them
// within the bound.
std::optional<Tips> fetchedTips(const GitExecutor& executor, const std::string& folder, std::stop_token stop) {
    const auto listing = bounded(executor,
                                 {"for-each-ref", "--format=%(objectname) %(refname)", "refs/remotes/",
                                  "refs/tarv/pull/"},
                                 folder, {0}, maxRefListing, stop);
    if (!listing) return std::nullopt;
    Tips tips;
    std::string_view text = listing->stdoutBytes();
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (const std::size_t space = line.find(' '); space != std::string_view::npos) {
            tips[std::string(line.substr(space + 1))] = std::string(line.substr(0, space));
        }
    }
    return tips;
}

// The commits the `moved` tips record at the submodules' paths: path ->
// commits.
std::map<std::string, std::set<std::string>> recordedCommits(const GitExecutor& executor, const std::string& folder,
                                                             const std::vector<std::string>& moved,
                                                             const std::vector<const Submodule*>& submodules,
                                                             std::stop_token stop) {
    std::map<std::string, std::set<std::string>> recorded;
    for (const std::string& tip : moved) {
        std::vector<std::string> arguments{"ls-tree", "-z", tip, "--"};
        for (const Submodule* submodule : submodules) arguments.push_back(submodule->path);
        GitExecutor::Options options;
        options.environment = GitEnvironment::literalPathspecs();
        options.allowedExitCodes = {0, 128};
        const auto listing = executor.runBounded(arguments, folder, options, maxListing, stop);
        if (!listing) continue;
        // "<mode> <type> <object>\t<path>"
        for (const std::string_view entry : nulSeparated(listing->stdoutBytes())) {
            const std::size_t tab = entry.find('\t');
            if (!entry.starts_with("160000 commit ") || tab == std::string_view::npos) continue;
            const std::string_view object = entry.substr(14, tab - 14);
            recorded[std::string(entry.substr(tab + 1))].insert(std::string(object));
        }
    }
    return recorded;
}

// Whether the repository in `folder` lacks any of `commits`.
bool lacksAny(const GitExecutor& executor, const std::string& folder, const std::set<std::string>& commits,
              std::stop_token stop) {
    std::string input;
    for (const std::string& commit : commits) input += commit + "\n";
    GitExecutor::Options options;
    options.stdin = core::Bytes(input.begin(), input.end());
    try {
        const auto result = executor.run({"cat-file", "--batch-check"}, folder, options, stop);
        return result.stdoutBytes().find(" missing") != std::string_view::npos;
    } catch (const core::GitError&) {
        return true;
    }
}

// The branch tips in `after` that are new or moved since `before`.
std::vector<std::string> movedTips(const Tips& before, const Tips& after) {
    std::vector<std::string> moved;
    for (const auto& [ref, commit] : after) {
        const auto old = before.find(ref);
        if (old == before.end() || old->second != commit) moved.push_back(commit);
    }
    return moved;
}

std::string inFolder(const std::string& folder, const std::string& path) {
    return (std::filesystem::path(folder) / path).string();
}

}  // namespace

void SubmoduleFetches::fetch(const std::string& repository, const std::vector<std::string>& arguments,
                             const NetworkGit& network, std::stop_token stop) const {
    fetchAt(repository, arguments, network, 0, stop);
}

void SubmoduleFetches::fetchAt(const std::string& folder, const std::vector<std::string>& arguments,
                               const NetworkGit& network, int depth, std::stop_token stop) const {
    const std::vector<Submodule> submodules = depth < maxDepth ? populated(executor, folder, stop)
                                                               : std::vector<Submodule>{};
    const SubmoduleRecursion recursion = submodules.empty() ? SubmoduleRecursion{} : settings(executor, folder, stop);
    std::vector<const Submodule*> chosen;
    std::vector<const Submodule*> onDemand;
    for (const Submodule& submodule : submodules) {
        const auto mode = recursion.fetchInto(submodule.name);
        if (mode == SubmoduleRecursion::Fetch::yes) chosen.push_back(&submodule);
        if (mode == SubmoduleRecursion::Fetch::onDemand) onDemand.push_back(&submodule);
    }
    const std::optional<Tips> before = onDemand.empty() ? std::nullopt : fetchedTips(executor, folder, stop);

    std::vector<std::string> own = arguments;
    own.insert(own.begin() + 1, "--no-recurse-submodules");
    network(folder, own);

    if (!onDemand.empty()) {
        const std::optional<Tips> after = fetchedTips(executor, folder, stop);
        const std::vector<std::string> moved = before && after ? movedTips(*before, *after) : std::vector<std::string>{};
        if (!before || !after || moved.size() > maxMovedTips) {
            chosen.insert(chosen.end(), onDemand.begin(), onDemand.end());
        } else if (!moved.empty()) {
            const auto recorded = recordedCommits(executor, folder, moved, onDemand, stop);
            for (const Submodule* submodule : onDemand) {
                const auto commits = recorded.find(submodule->path);
                if (commits == recorded.end()) continue;
                if (lacksAny(executor, inFolder(folder, submodule->path), commits->second, stop)) {
                    chosen.push_back(submodule);
                }
            }
        }
    }

    std::vector<std::string> next{"fetch"};
    if (std::find(arguments.begin(), arguments.end(), "--prune") != arguments.end()) next.push_back("--prune");
    std::exception_ptr firstFailure;
    for (const Submodule* submodule : chosen) {
        if (stop.stop_requested()) throw core::ProcessError::cancelled();
        try {
            fetchAt(inFolder(folder, submodule->path), next, network, depth + 1, stop);
        } catch (...) {
            if (stop.stop_requested()) throw;
            if (!firstFailure) firstFailure = std::current_exception();
        }
    }
    if (firstFailure) std::rethrow_exception(firstFailure);
}

std::string SubmoduleFetches::pushRecursion(const std::string& repository, std::stop_token stop) const {
    const bool checks = mayHaveSubmodules(repository) && settings(executor, repository, stop).pushChecks();
    return checks ? "--recurse-submodules=check" : "--recurse-submodules=no";
}

}  // namespace tarv::engine
