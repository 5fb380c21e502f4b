/*
 * Reads where HEAD stands now and checks it against what the screen showed before a write that
 * moves HEAD goes on. `read` first tries one rev-parse that gives both the commit and the full
 * branch name. When that output is not the three expected lines, it falls back to symbolic-ref and
 * a separate rev-parse. `requireShown` returns when the read ref and commit match the shown branch
 * (made into "refs/heads/<name>") and commit. Otherwise it throws a bilingual invalidArgument, and
 * an amend goes to `refuseAmend`, whose words also say how to go on.
 */
#include "TarvEngine/Commands/HeadNow.hpp"

#include <string_view>

#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Localization/Text.hpp"
#include "TarvCore/Text/Split.hpp"
#include "TarvEngine/Execution/WriteMessages.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"

namespace tarv::engine {

namespace {

constexpr std::string_view heads = "refs/heads/";

// The first seven characters of the id, or the whole id when shorter, since substr clamps its
// count; an empty id gives "".
std::string shortId(const std::string& commit) { return commit.substr(0, 7); }

std::string branchLabel(const std::optional<std::string>& ref, std::string_view detached) {
    if (!ref) return std::string(detached);
    // A branch loses its prefix ("refs/heads/main" gives "main"), any other ref is shown whole,
    // and no ref means detached and gives the `detached` word.
    return ref->starts_with(heads) ? ref->substr(heads.size()) : *ref;
}

}  // namespace

void HeadNow::refuseAmend(const core::ShownHead& loaded, const std::optional<std::string>& loadedRef) const {
    namespace M = WriteMessages;
    // Called once per language, so the thrown error carries both the Spanish and the English
    // wording.
    const auto text = [&](bool spanish) {
        const auto pick = [spanish](const M::Refusal& refusal) {
            return std::string(spanish ? refusal.spanish : refusal.english);
        };
        const std::string tip = commit.empty() ? pick(M::headNoCommit) : shortId(commit);
        std::string said = pick(M::amendNotMade) + shortId(loaded.commit);
        // Branch changed since the message loaded: both branches and the new tip are named. Same
        // branch: that branch and its new tip. Detached both times: only the new tip.
        if (ref != loadedRef) {
            said += pick(M::amendLoadedOn) + branchLabel(loadedRef, pick(M::headDetached)) + pick(M::amendSwitchedNow) +
                    branchLabel(ref, pick(M::headDetached)) + pick(M::amendSwitchedAt) + tip;
        } else if (ref) {
            said += pick(M::amendBranchNow) + branchLabel(ref, {}) + pick(M::amendIsNowAt) + tip;
        } else {
            said += pick(M::amendHeadNowAt) + tip;
        }
        const auto command = [spanish](core::AppCommand named) {
            return spanish ? core::Text::spanishCommand(named) : core::Text::englishCommand(named);
        };
        said += pick(M::amendWaysOn) + command(core::AppCommand::cancelAmend);
        // With no commit at HEAD there is nothing to amend again, so only cancelling is offered.
        if (commit.empty()) return said + pick(M::amendWaysCancelOnly);
        return said + pick(M::amendWaysAgain) + command(core::AppCommand::amendCommit) + pick(M::amendWaysAfter);
    };
    throw core::GitError::invalidArgument(text(true), text(false));
}

HeadNow HeadNow::read(const GitExecutor& executor, const std::string& repository, std::stop_token stop) {
    // One git where HEAD has a commit: its id, then the branch it names
    // ("HEAD" when detached), then the "--" that keeps a file named HEAD
    // from being taken for a path. Anything else (an unborn branch, HEAD
    // naming something other than a branch) is read the long way.
    auto both = executor.run({"rev-parse", "HEAD^{commit}", "--symbolic-full-name", "HEAD", "--"}, repository,
                             write::reading({0, 128}), stop);
    // Success should give exactly three lines: the commit id, "HEAD" or "refs/heads/<name>", and
    // "--".
    const auto lines = core::text::split(both.stdoutBytes(), '\n');
    if (both.exitCode == 0 && lines.size() == 3 && lines[2] == "--" &&
        (lines[1] == "HEAD" || lines[1].starts_with(heads))) {
        HeadNow now;
        // "HEAD" on the second line means detached, so `ref` stays empty.
        if (lines[1] != "HEAD") now.ref = std::string(lines[1]);
        now.commit = std::string(lines[0]);
        return now;
    }
    HeadNow now;
    // Exit 1 from symbolic-ref -q means HEAD is detached, and `ref` then stays empty.
    auto symbolic = executor.run({"symbolic-ref", "-q", "HEAD"}, repository, write::reading({0, 1}), stop);
    if (symbolic.exitCode == 0) now.ref = write::trimmedOutput(symbolic);
    auto commit = executor.run({"rev-parse", "-q", "--verify", "--end-of-options", "HEAD^{commit}"}, repository,
                               write::reading({0, 1, 128}), stop);
    // On an unborn branch this rev-parse fails and `commit` stays empty, matching a ShownHead with
    // no commit.
    if (commit.exitCode == 0) now.commit = write::trimmedOutput(commit);
    return now;
}

void HeadNow::requireShown(const core::ShownHead& shown) const {
    // The shown branch is a short name; it is made a full ref so it compares directly with `ref`
    // as read.
    const std::optional<std::string> shownRef =
        shown.branch ? std::optional<std::string>(std::string(heads) + *shown.branch) : std::nullopt;
    if (ref == shownRef && commit == shown.commit) return;
    // refuseAmend never returns, so an amend never reaches the general wording below.
    if (shown.amendLoaded) refuseAmend(shown, shownRef);
    namespace M = WriteMessages;
    const auto text = [&](bool spanish) {
        const auto pick = [spanish](const M::Refusal& refusal) {
            return std::string(spanish ? refusal.spanish : refusal.english);
        };
        const auto tip = [&](const std::string& id) { return id.empty() ? pick(M::headNoCommit) : shortId(id); };
        // A branch switch is reported on its own. Only on the same branch is the commit move told,
        // e.g. branch "main" shown at abc1234, now at def5678.
        if (ref != shownRef) {
            return pick(M::headSwitchedShowed) + branchLabel(shownRef, pick(M::headDetached)) +
                   pick(M::headSwitchedNow) + branchLabel(ref, pick(M::headDetached)) + pick(M::nothingTouched);
        }
        const std::string name =
            shownRef ? pick(M::headBranchPrefix) + branchLabel(shownRef, {}) : pick(M::headDetached);
        return name + pick(M::headMovedShowed) + tip(shown.commit) + pick(M::headMovedNow) + tip(commit) +
               pick(M::nothingTouched);
    };
    throw core::GitError::invalidArgument(text(true), text(false));
}

}  // namespace tarv::engine
