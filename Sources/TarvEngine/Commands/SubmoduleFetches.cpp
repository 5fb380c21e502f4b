/*
 * Fetches a repository with git's own submodule recursion off, then walks into its submodules
 * itself, one git per folder. fetchAt lists the checked-out submodules and reads the working
 * tree's .gitmodules and the recursion settings. Where the choice depends on what the fetch
 * brings, it records every ref tip first. It runs the fetch through the caller's network function,
 * then compares tips to find submodules moved to commits they lack. Each submodule the settings
 * choose gets a recursive fetchAt one level deeper, up to maxDepth. pushRecursion reads the same
 * settings to pick a push option.
 */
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
#include "TarvEngine/Parsers/ByteText.hpp"
#include "TarvEngine/Parsers/FetchedGitlinks.hpp"
#include "TarvEngine/Parsers/SubmoduleRecursion.hpp"

namespace tarv::engine {

namespace {

// The largest ".gitmodules" whose submodules are looked for.
constexpr std::uintmax_t maxGitmodulesBytes = 16 * 1024 * 1024;
// The most of a listing of submodules or settings that is read.
constexpr std::size_t maxListing = 1024 * 1024;
// The most of the remote-tracking branches' listing that is read.
constexpr std::size_t maxRefListing = 16 * 1024 * 1024;
// The most of the fetched commits' submodule changes that is read; past it
// every submodule is taken as changed.
constexpr std::size_t maxLogListing = 64 * 1024 * 1024;
// The most versions of ".gitmodules" read to name the changed submodules;
// past it the working tree's names them.
constexpr std::size_t maxGitmodulesVersions = 32;

// A submodule's name and its path in the working tree, as `git submodule foreach` reports them in
// $name and $sm_path.
struct Submodule {
    std::string name;
    std::string path;
};

// ref name -> commit
using Tips = std::map<std::string, std::string>;

// git's output, read to `bound`; none past it or when git fails.
std::optional<core::ProcessResult> bounded(const GitExecutor& executor, const std::vector<std::string>& arguments,
                                           const std::string& folder, std::set<std::int32_t> allowed,
                                           std::size_t bound, std::stop_token stop) {
    GitExecutor::Options options;
    options.allowedExitCodes = std::move(allowed);
    try {
        return executor.runBounded(arguments, folder, options, bound, stop);
    } catch (const core::GitError&) {
        // Only GitError is turned into no output; exceptions of any other type pass through to the
        // caller.
        return std::nullopt;
    }
}

// Whether the working tree in `folder` has a ".gitmodules", which every
// submodule git adds brings, of a size a person's submodules make: without
// one no git of the program looks for submodules.
bool mayHaveSubmodules(const std::string& folder) {
    const std::filesystem::path file = std::filesystem::path(folder) / ".gitmodules";
    std::error_code error;
    // The error_code overloads never throw: a missing file, or an error while checking, gives
    // false.
    if (!std::filesystem::is_regular_file(file, error)) return false;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    return !error && size <= maxGitmodulesBytes;
}

// The checked-out submodules of the repository in `folder`.
std::vector<Submodule> populated(const GitExecutor& executor, const std::string& folder, std::stop_token stop) {
    if (!mayHaveSubmodules(folder)) return {};
    // The shell snippet prints name, NUL, path, NUL for each submodule. Pieces are taken in pairs,
    // so a lone trailing piece after the last NUL is dropped.
    const auto listing = bounded(executor,
                                 {"submodule", "foreach", "--quiet", R"(printf '%s\0%s\0' "$name" "$sm_path")"},
                                 folder, {0}, maxListing, stop);
    if (!listing) return {};
    const auto pieces = bytes::split(listing->stdoutBytes(), '\0');
    std::vector<Submodule> submodules;
    for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
        // A submodule reported with an empty path is skipped.
        if (pieces[i + 1].empty()) continue;
        submodules.push_back({std::string(pieces[i]), std::string(pieces[i + 1])});
    }
    return submodules;
}

// The working tree's ".gitmodules" in `folder`, as git's fetch reads it.
Gitmodules worktreeGitmodules(const GitExecutor& executor, const std::string& folder, std::stop_token stop) {
    const auto listing =
        bounded(executor, Gitmodules::arguments("--file", ".gitmodules"), folder, {0, 1}, maxListing, stop);
    return Gitmodules::read(listing ? listing->stdoutBytes() : std::string_view());
}

SubmoduleRecursion settings(const GitExecutor& executor, const std::string& folder, const Gitmodules& gitmodules,
                            const SubmoduleRecursion::Handed& handed, std::stop_token stop) {
    const auto listing = bounded(executor, SubmoduleRecursion::settingsArguments(), folder, {0, 1}, maxListing, stop);
    return SubmoduleRecursion::read(listing ? listing->stdoutBytes() : std::string_view(), gitmodules, handed);
}

// The tips of all refs; none when git cannot list them within the bound.
std::optional<Tips> allTips(const GitExecutor& executor, const std::string& folder, std::stop_token stop) {
    // Each line is "<id> <refname>", split at its first space and keyed by ref name; a line
    // without a space is skipped.
    const auto listing =
        bounded(executor, {"for-each-ref", "--format=%(objectname) %(refname)"}, folder, {0}, maxRefListing, stop);
    if (!listing) return std::nullopt;
    Tips tips;
    std::string_view text = listing->stdoutBytes();
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        // The last line may lack a newline; min keeps the removal inside the text.
        text.remove_prefix(std::min(end + 1, text.size()));
        if (const std::size_t space = line.find(' '); space != std::string_view::npos) {
            tips[std::string(line.substr(space + 1))] = std::string(line.substr(0, space));
        }
    }
    return tips;
}

// Whether the repository in `folder` lacks any of `commits`, or reaches
// one from none of its refs (git fetches it then).
bool lacksAny(const GitExecutor& executor, const std::string& folder, const std::set<std::string>& commits,
              std::stop_token stop) {
    std::string input;
    for (const std::string& commit : commits) input += commit + "\n";
    GitExecutor::Options options;
    options.stdin = core::Bytes(input.begin(), input.end());
    try {
        const auto present = executor.run({"cat-file", "--batch-check"}, folder, options, stop);
        // `cat-file --batch-check` prints "<id> missing" for each object absent from the
        // repository.
        if (present.stdoutBytes().find(" missing") != std::string_view::npos) return true;
        std::vector<std::string> arguments{"rev-list", "-n", "1"};
        arguments.insert(arguments.end(), commits.begin(), commits.end());
        arguments.insert(arguments.end(), {"--not", "--all"});
        // Prints a commit only if some listed commit is reachable from no ref; any output means
        // git would fetch.
        const auto unreached = executor.run(arguments, folder, stop);
        return !unreached.stdoutBytes().empty();
    } catch (const core::GitError&) {
        // When git cannot answer, the submodule counts as lacking, so it is fetched rather than
        // skipped.
        return true;
    }
}

// The tips of the refs the fetch made or moved since `before` (a tag that
// was there already is left, as git's fetch leaves it).
std::vector<std::string> movedTips(const Tips& before, const Tips& after) {
    std::vector<std::string> moved;
    for (const auto& [ref, commit] : after) {
        const auto old = before.find(ref);
        // A ref new since `before` always counts, and so does a moved branch; a tag that existed
        // and now points elsewhere does not. Refs deleted by the fetch add nothing.
        if (old == before.end() || (old->second != commit && !ref.starts_with("refs/tags/"))) {
            moved.push_back(commit);
        }
    }
    return moved;
}

// The ".gitmodules" of each commit in `changes` that has one.
std::map<std::string, Gitmodules> gitmodulesOf(const GitExecutor& executor, const std::string& folder,
                                               const std::vector<FetchedGitlinks::Change>& changes,
                                               const Gitmodules& worktree, std::stop_token stop) {
    std::vector<std::string> commits;
    std::string input;
    for (const auto& change : changes) {
        // Changes for the same commit that come back to back ask git once; the order of `commits`
        // is the order of the answer lines read below.
        if (!commits.empty() && commits.back() == change.commit) continue;
        commits.push_back(change.commit);
        input += change.commit + ":.gitmodules\n";
    }
    GitExecutor::Options options;
    options.stdin = core::Bytes(input.begin(), input.end());
    std::string_view blobs;
    // The listing is held outside the try so that `blobs`, a view into its bytes, stays valid
    // after it.
    std::optional<core::ProcessResult> listing;
    try {
        // For each "<commit>:.gitmodules" git prints "<id> <type>"; a commit without one prints a
        // missing line, fails the " blob" test, and gets no entry.
        listing = executor.run({"cat-file", "--batch-check=%(objectname) %(objecttype)"}, folder, options, stop);
        blobs = listing->stdoutBytes();
    } catch (const core::GitError&) {
        return {};
    }
    std::map<std::string, Gitmodules> byBlob;
    std::map<std::string, Gitmodules> byCommit;
    for (const std::string& commit : commits) {
        const std::size_t end = std::min(blobs.find('\n'), blobs.size());
        const std::string_view line = blobs.substr(0, end);
        blobs.remove_prefix(std::min(end + 1, blobs.size()));
        if (!line.ends_with(" blob")) continue;
        // The five characters dropped are " blob", leaving the object id.
        const std::string blob(line.substr(0, line.size() - 5));
        auto known = byBlob.find(blob);
        if (known == byBlob.end()) {
            // Each distinct blob is read once and shared by every commit that holds it. Once 32
            // distinct versions are read, any commit with a new one gets the working tree's
            // settings instead.
            if (byBlob.size() >= maxGitmodulesVersions) {
                byCommit[commit] = worktree;
                continue;
            }
            const auto read = bounded(executor, Gitmodules::arguments("--blob", blob), folder, {0, 1}, maxListing, stop);
            known = byBlob.emplace(blob, Gitmodules::read(read ? read->stdoutBytes() : std::string_view())).first;
        }
        byCommit[commit] = known->second;
    }
    return byCommit;
}

std::string inFolder(const std::string& folder, const std::string& path) {
    return (std::filesystem::path(folder) / path).string();
}


// The submodules among `submodules` that the commits a fetch brought
// (the refs that moved from `before` to `after`) change to commits they
// lack; every one of them when git cannot tell within the bounds.
std::map<std::string, FetchedGitlinks::Changed> changedSubmodules(const GitExecutor& executor,
                                                                  const std::string& folder,
                                                                  const std::vector<Submodule>& submodules,
                                                                  const Gitmodules& worktree,
                                                                  const std::optional<Tips>& before,
                                                                  std::stop_token stop) {
    std::set<std::string> paths;
    for (const Submodule& submodule : submodules) paths.insert(submodule.path);
    // Tips after the fetch are read only when tips before it were.
    const std::optional<Tips> after = before ? allTips(executor, folder, stop) : std::nullopt;
    std::optional<core::ProcessResult> log;
    if (before && after) {
        const std::vector<std::string> moved = movedTips(*before, *after);
        // No ref made or moved means the fetch brought no commits, so no submodule counts as
        // changed.
        if (moved.empty()) return {};
        std::set<std::string> old;
        // Every tip from before is handed to logInput together with the moved tips.
        for (const auto& [ref, commit] : *before) old.insert(commit);
        const std::string input = FetchedGitlinks::logInput(moved, {old.begin(), old.end()});
        GitExecutor::Options options;
        options.stdin = core::Bytes(input.begin(), input.end());
        // This log runs without a timeout; maxLogListing bounds its output.
        options.timeout = std::nullopt;
        try {
            log = executor.runBounded(FetchedGitlinks::logArguments(), folder, options, maxLogListing, stop);
        } catch (const core::GitError&) {
        }
    }
    std::map<std::string, FetchedGitlinks::Changed> changed;
    // No log, because tips were not read, the log failed or it overran its bound: every submodule
    // counts as changed, with its own path.
    if (!log) {
        for (const Submodule& submodule : submodules) changed[submodule.name].path = submodule.path;
        return changed;
    }
    const auto changes = FetchedGitlinks::read(log->stdoutBytes());
    // A log that names no submodule change means none changed.
    if (changes.empty()) return {};
    changed = FetchedGitlinks::bySubmodule(changes, gitmodulesOf(executor, folder, changes, worktree, stop),
                                           worktree, paths);
    for (auto entry = changed.begin(); entry != changed.end();) {
        const bool lacking = lacksAny(executor, inFolder(folder, entry->second.path), entry->second.commits, stop);
        // Submodules that already hold and reach all their new commits are erased; erase hands
        // back the next iterator.
        entry = lacking ? std::next(entry) : changed.erase(entry);
    }
    return changed;
}

}  // namespace

void SubmoduleFetches::fetch(const std::string& repository, const std::vector<std::string>& arguments,
                             const NetworkGit& network, std::stop_token stop) const {
    fetchAt(repository, arguments, network, 0, {}, stop);
}

void SubmoduleFetches::fetchAt(const std::string& folder, const std::vector<std::string>& arguments,
                               const NetworkGit& network, int depth, const SubmoduleRecursion::Handed& handed,
                               std::stop_token stop) const {
    // At maxDepth no submodules are looked for, so this folder still fetches but no deeper: with
    // maxDepth 16, the folder at depth 16 is the last fetched.
    const std::vector<Submodule> submodules = depth < maxDepth ? populated(executor, folder, stop)
                                                               : std::vector<Submodule>{};
    const Gitmodules gitmodules = submodules.empty() ? Gitmodules{} : worktreeGitmodules(executor, folder, stop);
    const SubmoduleRecursion recursion =
        submodules.empty() ? SubmoduleRecursion{} : settings(executor, folder, gitmodules, handed, stop);
    // Changes matter unless git fetches every submodule, or none.
    const bool looksAtChanges = std::any_of(submodules.begin(), submodules.end(), [&](const Submodule& submodule) {
        return recursion.own() != SubmoduleRecursion::Fetch::no &&
               recursion.fetchInto(submodule.name, gitmodules.settingOf(submodule.name)) !=
                   SubmoduleRecursion::Fetch::yes;
    });
    // Tips are read before the fetch, so that moved refs can be told afterwards.
    const std::optional<Tips> before = looksAtChanges ? allTips(executor, folder, stop) : std::nullopt;

    std::vector<std::string> own = arguments;
    // `arguments` must begin with "fetch"; the flag goes right after it, so {"fetch","origin"}
    // becomes {"fetch","--no-recurse-submodules","origin"}.
    own.insert(own.begin() + 1, "--no-recurse-submodules");
    network(folder, own);

    const auto changed = looksAtChanges ? changedSubmodules(executor, folder, submodules, gitmodules, before, stop)
                                        : std::map<std::string, FetchedGitlinks::Changed>{};
    std::vector<std::pair<const Submodule*, SubmoduleRecursion::Handed>> chosen;
    for (const Submodule& submodule : submodules) {
        // Each submodule starts unchanged; one found in `changed` takes the .gitmodules setting of
        // the commits that changed it.
        SubmoduleRecursion::Submodule seen{submodule.name, gitmodules.settingOf(submodule.name), false, std::nullopt};
        if (const auto found = changed.find(submodule.name); found != changed.end()) {
            seen.changed = true;
            seen.settingWhereChanged = found->second.setting;
        }
        // The pointers in `chosen` point into `submodules`, which lives until this call returns.
        if (const auto handing = recursion.into(seen)) chosen.emplace_back(&submodule, *handing);
    }

    std::vector<std::string> next{"fetch"};
    // Only "--prune" is carried down: {"fetch","--prune","origin"} makes each submodule run
    // {"fetch","--prune"}, with no remote or refspec.
    if (std::find(arguments.begin(), arguments.end(), "--prune") != arguments.end()) next.push_back("--prune");
    std::exception_ptr firstFailure;
    for (const auto& [submodule, handing] : chosen) {
        // Cancellation is checked before each submodule, so no new fetch starts once a stop is
        // requested.
        if (stop.stop_requested()) throw core::ProcessError::cancelled();
        try {
            fetchAt(inFolder(folder, submodule->path), next, network, depth + 1, handing, stop);
        } catch (...) {
            // A failure that comes with a stop request is thrown at once; any other is kept, and
            // only the first of them.
            if (stop.stop_requested()) throw;
            if (!firstFailure) firstFailure = std::current_exception();
        }
    }
    // Rethrown only after every chosen submodule was tried.
    if (firstFailure) std::rethrow_exception(firstFailure);
}

std::string SubmoduleFetches::pushRecursion(const std::string& repository, std::stop_token stop) const {
    // Without a .gitmodules no git runs; otherwise the settings are read with empty .gitmodules
    // values and nothing handed down.
    const bool checks = mayHaveSubmodules(repository) &&
                        settings(executor, repository, Gitmodules{}, SubmoduleRecursion::Handed{}, stop).pushChecks();
    return checks ? "--recurse-submodules=check" : "--recurse-submodules=no";
}

}  // namespace tarv::engine
