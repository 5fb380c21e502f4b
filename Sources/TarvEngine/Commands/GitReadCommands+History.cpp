/*
 * Reads history a page at a time and the files one commit changed. `history` builds its `git log`
 * arguments with `historyArguments`, reads the output through BoundedListing at LogParser's
 * separators, and hands it to LogParser. `files` runs two `git show` listings of one commit at
 * once and joins them in CommitFilesParser.
 */
#include "TarvCore/Concurrency/Siblings.hpp"
#include "TarvEngine/Commands/GitReadCommands.hpp"
#include "TarvEngine/Commands/BoundedListing.hpp"
#include "TarvEngine/Parsers/CommitFilesParser.hpp"
#include "TarvEngine/Parsers/LogParser.hpp"

namespace tarv::engine {

std::vector<std::string> GitReadCommands::historyArguments(std::int64_t skip, std::int64_t limit) {
    return {"log", "-z", "--format=" + std::string(LogParser::format), "--max-count=" + std::to_string(limit),
            "--skip=" + std::to_string(skip)};
}

std::vector<core::Commit> GitReadCommands::history(const std::string& path, std::int64_t skip, std::int64_t limit,
                                                   std::stop_token stop) const {
    const auto listing = BoundedListing::run(executor, historyArguments(skip, limit), path,
                                             {.allowedExitCodes = {0, 128}}, LogParser::separators, stop);
    // Exit 128 is allowed above, so a failed log, as before the first commit, gives an empty page,
    // not an error.
    if (listing.exitCode != 0) return {};
    return LogParser::parse(listing.output);
}

std::vector<core::CommitFile> GitReadCommands::files(const std::string& sha, const std::string& path,
                                                     std::stop_token stop) const {
    auto show = [&](const char* listing) {
        // `listing` is captured by value because `show`'s parameter ends when `show` returns;
        // `sha` and `path` are taken by reference and outlive `runSiblings`.
        return [&, listing](std::stop_token token) {
            return executor.run({"show", "--format=", "--no-renames", "-z", "-m", "--first-parent", listing, sha},
                                path, token);
        };
    };
    // Both listings run side by side under one stop token, with the same flags apart from the
    // listing kind.
    auto [nameStatus, numstat] = core::runSiblings(stop, show("--name-status"), show("--numstat"));
    return CommitFilesParser::parse(nameStatus.stdoutBytes(), numstat.stdoutBytes());
}

}  // namespace tarv::engine
