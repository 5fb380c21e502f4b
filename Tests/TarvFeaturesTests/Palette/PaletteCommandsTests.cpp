// The palette's commands: what is offered per phase and repository state,
// and the rows for a typed query.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TarvFeatures/App/AppState.hpp"
#include "TarvFeatures/Palette/PaletteCommands.hpp"

namespace tarv::features {
namespace {

using core::AppCommand;
using Commands = std::vector<AppCommand>;

// Builds a status entry with only a path and a change kind, defaulting to modified, so cases can
// list files in one expression.
core::FileChange file(std::string path, core::ChangeKind kind = core::ChangeKind::modified) {
    core::FileChange change;
    change.path = std::move(path);
    change.kind = kind;
    return change;
}

// An open repository in the Changes tab on "main", pushed (upstream, nothing
// ahead), with a parsable remote, one modified file "a.txt" selected and
// included, and two commits of which the first is selected in History.
AppState repositoryState() {
    AppState state;
    // The arguments are the path, the display name and the remote URL; with this GitHub address
    // the "no remote" and unparsable-remote cases have a working baseline in which openOnWeb and
    // createPullRequest are offered.
    WorkspaceState& w = state.workspace.emplace("/r", "r", std::optional<std::string>("https://github.com/o/r.git"));
    w.status.branch.head = "main";
    // The branch tip "111" is the same value as commits[0].sha, so the commit selected in History
    // is the one the branch points at.
    w.status.branch.objectID = "111";
    // An upstream and no ahead count make the branch count as pushed, which is why amendCommit and
    // undo are absent here until a case sets ahead or drops the upstream.
    w.status.branch.upstream = "origin/main";
    w.status.files = {file("a.txt")};
    w.changes.selectedPath = "a.txt";
    // Row 0 is "a.txt" in the unfiltered list, so the row index and selectedPath agree; the
    // filtered case below separates them.
    w.changes.list.selected = 0;
    // Two default commits give History a row below the selected one, and "000" is a sha that
    // differs from the branch tip.
    w.history.commits = {core::Commit{}, core::Commit{}};
    w.history.commits[0].sha = "111";
    w.history.commits[1].sha = "000";
    w.history.list.selected = 0;
    return state;
}

// Linear search. Order and duplicates do not matter, so it answers only whether the command
// appears at all.
bool offers(const Commands& commands, AppCommand command) {
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

// Joins every identifier with a trailing space. It is used in SCOPED_TRACE and failure messages so
// that a failing case prints the whole offered list.
std::string names(const Commands& commands) {
    std::string text;
    for (AppCommand command : commands) text += std::string(core::identifier(command)) + " ";
    return text;
}

// With no workspace the palette offers a fixed welcome list in a fixed order. A session swaps
// signInGitHub for signOutGitHub at the same position and leaves the rest unchanged.
TEST(PaletteCommandsTest, WithoutARepositoryTheWelcomeCommandsInOrder) {
    AppState state;
    EXPECT_EQ(PaletteCommands::available(state),
              (Commands{AppCommand::addRepository, AppCommand::createRepository, AppCommand::cloneRepository,
                        AppCommand::openRepositoryPicker, AppCommand::signInGitHub, AppCommand::help,
                        AppCommand::quit}));
    // A session built from a login, an empty middle field and a token; only its presence matters
    // to the palette.
    state.session = core::GitHubSession{"octo", std::nullopt, "token"};
    EXPECT_EQ(PaletteCommands::available(state),
              (Commands{AppCommand::addRepository, AppCommand::createRepository, AppCommand::cloneRepository,
                        AppCommand::openRepositoryPicker, AppCommand::signOutGitHub, AppCommand::help,
                        AppCommand::quit}));
}

// Each case changes the repository state a little and names commands that
// must be offered and commands that must not.
TEST(PaletteCommandsTest, OfferedByRepositoryState) {
    // One row of the table. Captureless lambdas convert to the plain function pointer "change".
    // Commands in neither list are not checked, so each case pins down only what it names.
    struct Case {
        const char* name;
        void (*change)(AppState&);
        Commands offered;
        Commands absent;
    };
    // Every case starts from repositoryState(), so a change lambda only states how it differs from
    // that baseline.
    const Case cases[] = {
        {"the Changes tab",
         [](AppState&) {},
         {AppCommand::showHistory, AppCommand::focusSummary, AppCommand::addCoAuthor, AppCommand::toggleAllFiles,
          AppCommand::discardAll, AppCommand::discardSelected, AppCommand::copyPath, AppCommand::ignoreFile,
          AppCommand::mergeBranch, AppCommand::rebaseBranch, AppCommand::stashChanges, AppCommand::signInGitHub,
          AppCommand::openOnWeb, AppCommand::createPullRequest, AppCommand::refresh, AppCommand::quit},
         {AppCommand::showChanges, AppCommand::squashCommit, AppCommand::revertCommit, AppCommand::copySHA,
          AppCommand::createTagOnCommit, AppCommand::branchFromCommit, AppCommand::resetSoftToCommit,
          AppCommand::abortOperation, AppCommand::continueOperation, AppCommand::resolveMine,
          AppCommand::cancelAmend, AppCommand::clearCoAuthors, AppCommand::signOutGitHub,
          AppCommand::publishRepository, AppCommand::commandPalette, AppCommand::commit, AppCommand::amendCommit,
          AppCommand::undo}},
        {"the History tab with a commit selected",
         [](AppState& s) { s.workspace->tab = WorkspaceTab::history; },
         {AppCommand::showChanges, AppCommand::squashCommit, AppCommand::moveCommitUp, AppCommand::moveCommitDown,
          AppCommand::revertCommit, AppCommand::cherryPickCommit, AppCommand::resetSoftToCommit,
          AppCommand::resetMixedToCommit, AppCommand::createTagOnCommit, AppCommand::branchFromCommit,
          AppCommand::copySHA},
         {AppCommand::showHistory, AppCommand::focusSummary, AppCommand::discardAll, AppCommand::ignoreFile,
          AppCommand::amendCommit, AppCommand::copyPath, AppCommand::discardSelected, AppCommand::commandPalette}},
        {"the History tab with a file selected",
         [](AppState& s) {
             s.workspace->tab = WorkspaceTab::history;
             s.workspace->history.selectedFilePath = "h.txt";
         },
         {AppCommand::copyPath, AppCommand::openInEditor, AppCommand::openInVim, AppCommand::revealInFinder,
          AppCommand::discardSelected},
         {}},
        {"the History tab without a selected commit",
         [](AppState& s) {
             s.workspace->tab = WorkspaceTab::history;
             // Index 5 is past the two commits, so no commit counts as selected and every
             // commit-bound command disappears; copyPath goes too because no file is selected
             // either.
             s.workspace->history.list.selected = 5;
         },
         {},
         {AppCommand::squashCommit, AppCommand::copySHA, AppCommand::createTagOnCommit, AppCommand::copyPath}},
        {"a rebase with a conflict left",
         [](AppState& s) {
             s.workspace->tab = WorkspaceTab::history;
             // A rebase with an unresolved file still offers abort, but continue and commit stay
             // hidden until no conflicted file is left.
             s.workspace->status.operation = core::RepositoryOperation::rebase;
             s.workspace->status.files.push_back(file("c.txt", core::ChangeKind::conflicted));
             // The conflicted file is also excluded, so it does not count as included for commit.
             s.workspace->changes.excluded.insert("c.txt");
         },
         {AppCommand::abortOperation, AppCommand::copySHA, AppCommand::createTagOnCommit},
         {AppCommand::continueOperation, AppCommand::mergeBranch, AppCommand::rebaseBranch, AppCommand::squashCommit,
          AppCommand::revertCommit, AppCommand::cherryPickCommit, AppCommand::resetMixedToCommit, AppCommand::commit}},
        {"a rebase with every conflict resolved",
         [](AppState& s) { s.workspace->status.operation = core::RepositoryOperation::rebase; },
         {AppCommand::abortOperation, AppCommand::continueOperation, AppCommand::commit},
         {AppCommand::mergeBranch, AppCommand::rebaseBranch, AppCommand::amendCommit}},
        {"a conflicted file selected in Changes",
         [](AppState& s) {
             // Replacing the file list leaves the selected conflicted file as the only entry; the
             // resolve commands replace ignoreFile for it.
             s.workspace->status.files = {file("c.txt", core::ChangeKind::conflicted)};
             s.workspace->changes.excluded = {"c.txt"};
             s.workspace->changes.selectedPath = "c.txt";
         },
         {AppCommand::resolveMine, AppCommand::resolveTheirs, AppCommand::markResolved},
         {AppCommand::ignoreFile}},
        {"a conflicted file selected, History shown",
         [](AppState& s) {
             // The same conflict seen from History: the resolve commands belong to the Changes tab
             // only and are hidden here.
             s.workspace->tab = WorkspaceTab::history;
             s.workspace->status.files = {file("c.txt", core::ChangeKind::conflicted)};
             s.workspace->changes.excluded = {"c.txt"};
             s.workspace->changes.selectedPath = "c.txt";
         },
         {},
         {AppCommand::resolveMine, AppCommand::resolveTheirs, AppCommand::markResolved, AppCommand::ignoreFile}},
        {"a filtered list whose selection is not the status row",
         [](AppState& s) {
             // With filter "c" the filtered list holds only "c.txt", so row 0 of the filtered list
             // is "c.txt" while row 0 of status.files is "a.txt". resolveMine being offered shows
             // that the selection is read against the filtered rows.
             s.workspace->status.files = {file("a.txt"), file("c.txt", core::ChangeKind::conflicted)};
             s.workspace->changes.excluded = {"c.txt"};
             s.workspace->changes.filter = core::EditableText("c", false);
             s.workspace->changes.selectedPath = "c.txt";
             s.workspace->changes.list.selected = 0;
         },
         {AppCommand::resolveMine},
         {AppCommand::ignoreFile}},
        {"nothing selected, no files",
         [](AppState& s) {
             s.workspace->status.files.clear();
             // Clearing the files and resetting ChangesState removes both the selection and
             // anything to discard, stash or commit.
             s.workspace->changes = ChangesState();
         },
         {},
         {AppCommand::discardAll, AppCommand::stashChanges, AppCommand::discardSelected, AppCommand::openInEditor,
          AppCommand::ignoreFile, AppCommand::resolveMine, AppCommand::commit}},
        {"a summary typed",
         [](AppState& s) { s.workspace->summary = core::EditableText("Fix it", false); },
         {AppCommand::commit},
         {}},
        {"a summary of blanks",
         [](AppState& s) { s.workspace->summary = core::EditableText("   ", false); },
         {},
         {AppCommand::commit}},
        {"a summary but nothing included",
         [](AppState& s) {
             s.workspace->summary = core::EditableText("Fix it", false);
             // Excluding the only file leaves nothing included, so a summary alone does not enable
             // commit.
             s.workspace->changes.excluded.insert("a.txt");
         },
         {},
         {AppCommand::commit}},
        {"a summary while committing",
         [](AppState& s) {
             s.workspace->summary = core::EditableText("Fix it", false);
             // A commit already in flight hides commit even though a summary and an included file
             // are present.
             s.workspace->isCommitting = true;
         },
         {},
         {AppCommand::commit}},
        // What changes the box stays listed while a commit locks it; choosing
        // it is turned down then.
        {"a commit waiting, on an unpushed branch, with co-authors",
         [](AppState& s) {
             s.workspace->summary = core::EditableText("Fix it", false);
             s.workspace->isCommitting = true;
             // ahead = 1 makes the branch unpushed, which is what allows amendCommit here.
             s.workspace->status.branch.ahead = 1;
             s.workspace->coAuthors = {core::CoAuthor{"Ann", "ann@example.com"}};
         },
         {AppCommand::focusSummary, AppCommand::amendCommit, AppCommand::addCoAuthor, AppCommand::clearCoAuthors},
         {AppCommand::commit, AppCommand::cancelAmend}},
        {"an amend waiting",
         [](AppState& s) {
             s.workspace->summary = core::EditableText("Reworded", false);
             s.workspace->isCommitting = true;
             // The in-flight commit is an amend and amend mode is on, so cancelAmend stays while
             // amendCommit is hidden.
             s.workspace->committingAmend = true;
             s.workspace->isAmending = true;
         },
         {AppCommand::cancelAmend},
         {AppCommand::amendCommit}},
        {"a summary during a merge with a conflict left",
         [](AppState& s) {
             s.workspace->summary = core::EditableText("Merge", false);
             s.workspace->status.operation = core::RepositoryOperation::merge;
             // A conflict left during a merge hides both commit and continue, even with a summary;
             // only abort remains.
             s.workspace->status.files.push_back(file("c.txt", core::ChangeKind::conflicted));
             s.workspace->changes.excluded.insert("c.txt");
         },
         {AppCommand::abortOperation},
         {AppCommand::commit, AppCommand::continueOperation}},
        {"unpushed commits",
         [](AppState& s) { s.workspace->status.branch.ahead = 2; },
         {AppCommand::amendCommit, AppCommand::undo},
         {}},
        {"no upstream",
         [](AppState& s) { s.workspace->status.branch.upstream.reset(); },
         {AppCommand::amendCommit, AppCommand::undo},
         {}},
        {"no commit yet",
         [](AppState& s) {
             // No tip object and no upstream means there is no commit yet, so there is nothing to
             // amend or undo.
             s.workspace->status.branch.objectID.reset();
             s.workspace->status.branch.upstream.reset();
         },
         {},
         {AppCommand::amendCommit, AppCommand::undo}},
        {"amending",
         [](AppState& s) {
             s.workspace->status.branch.ahead = 1;
             s.workspace->isAmending = true;
             s.workspace->summary = core::EditableText("Reworded", false);
             // The only file is excluded, yet commit is still offered while amending with a
             // summary, and the canCommit check below agrees.
             s.workspace->changes.excluded.insert("a.txt");
         },
         {AppCommand::cancelAmend, AppCommand::commit},
         {AppCommand::amendCommit}},
        {"a discard to undo on a pushed branch",
         [](AppState& s) { s.workspace->lastDiscard = DiscardRecord{"refs/tarv/snapshots/1", {"a.txt"}}; },
         {AppCommand::undo},
         {}},
        {"co-authors",
         [](AppState& s) { s.workspace->coAuthors = {core::CoAuthor{"Ann", "ann@example.com"}}; },
         {AppCommand::clearCoAuthors},
         {}},
        {"no remote",
         [](AppState& s) { s.workspace->remoteURL.reset(); },
         {AppCommand::publishRepository},
         {AppCommand::openOnWeb, AppCommand::createPullRequest}},
        {"a remote that does not parse",
         [](AppState& s) { s.workspace->remoteURL = "not a remote"; },
         {},
         {AppCommand::openOnWeb, AppCommand::createPullRequest, AppCommand::publishRepository}},
        // A remote that parses to no web page has nothing to open.
        {"a file:// remote",
         [](AppState& s) { s.workspace->remoteURL = "file:///srv/r.git"; },
         {},
         {AppCommand::openOnWeb, AppCommand::createPullRequest, AppCommand::publishRepository}},
        {"a remote without an owner",
         [](AppState& s) { s.workspace->remoteURL = "https://example.org/r.git"; },
         {},
         {AppCommand::openOnWeb, AppCommand::createPullRequest, AppCommand::publishRepository}},
        {"a detached HEAD",
         [](AppState& s) { s.workspace->status.branch.head.reset(); },
         {AppCommand::openOnWeb},
         {AppCommand::createPullRequest}},
        {"signed in",
         [](AppState& s) { s.session = core::GitHubSession{"octo", std::nullopt, "token"}; },
         {AppCommand::signOutGitHub},
         {AppCommand::signInGitHub}},
    };
    // Each case gets a fresh baseline, so no change leaks into the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = repositoryState();
        c.change(state);
        // The checks below rely on AppCommand ordering, so available() must return commands in
        // enum declaration order.
        const Commands commands = PaletteCommands::available(state);
        SCOPED_TRACE(names(commands));
        // The streamed identifier names the failing command, because EXPECT_TRUE alone would not
        // say which one it was.
        for (AppCommand command : c.offered) EXPECT_TRUE(offers(commands, command)) << core::identifier(command);
        for (AppCommand command : c.absent) EXPECT_FALSE(offers(commands, command)) << core::identifier(command);
        // The palette offers commit exactly when the commit button works.
        EXPECT_EQ(offers(commands, AppCommand::commit), state.workspace->canCommit());
        EXPECT_TRUE(std::is_sorted(commands.begin(), commands.end()));  // declaration order
    }
}

// Checks only the baseline state: each listed command must be present there regardless of tab,
// selection or branch state.
TEST(PaletteCommandsTest, CommandsThatNoStateHides) {
    const AppState state = repositoryState();
    const Commands commands = PaletteCommands::available(state);
    for (AppCommand command :
         {AppCommand::openRepositoryPicker, AppCommand::openBranchPicker, AppCommand::newBranch, AppCommand::sync,
          AppCommand::fetch, AppCommand::pull, AppCommand::push, AppCommand::showStashes, AppCommand::renameBranch,
          AppCommand::deleteBranch, AppCommand::showWorktrees, AppCommand::newWorktree, AppCommand::showTags,
          AppCommand::toggleSplitDiff, AppCommand::refresh, AppCommand::addRepository, AppCommand::createRepository,
          AppCommand::cloneRepository, AppCommand::help, AppCommand::quit}) {
        EXPECT_TRUE(offers(commands, command)) << core::identifier(command);
    }
}

// results() filters the available commands by a typed query, matched against titles in the state's
// language.
TEST(PaletteCommandsTest, ResultsForAQuery) {
    struct Case {
        const char* name;
        core::Language language;
        const char* query;
        Commands expected;
    };
    const Commands welcome = {AppCommand::addRepository, AppCommand::createRepository,
                              AppCommand::cloneRepository, AppCommand::openRepositoryPicker,
                              AppCommand::signInGitHub, AppCommand::help,
                              AppCommand::quit};
    // Empty and blank queries return the full list in order. "CLR" matches letters in order with
    // case ignored, and only cloneRepository qualifies. A Spanish title matches only when the
    // language is Spanish.
    const Case cases[] = {
        {"empty query: every command in order", core::Language::en, "", welcome},
        {"blank query: the same", core::Language::en, "   ", welcome},
        {"an English title", core::Language::en, "quit", {AppCommand::quit}},
        {"letters in order, case ignored", core::Language::en, "CLR", {AppCommand::cloneRepository}},
        {"a Spanish title in English", core::Language::en, "salir", {}},
        {"a Spanish title in Spanish", core::Language::es, "salir", {AppCommand::quit}},
        {"nothing matches", core::Language::en, "zzz", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state(c.language);
        // results() is called a second time only to print the actual rows when the comparison
        // fails.
        EXPECT_EQ(PaletteCommands::results(state, c.query), c.expected) << names(PaletteCommands::results(state, c.query));
    }
}

TEST(PaletteCommandsTest, AQueryRanksTheBestTitleFirst) {
    // A multi-word query can match several titles loosely; the test pins only the first row and
    // that each row is also offered by available().
    AppState state = repositoryState();
    const Commands rows = PaletteCommands::results(state, "go to history");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), AppCommand::showHistory);
    for (AppCommand command : rows) EXPECT_TRUE(offers(PaletteCommands::available(state), command));
}

}  // namespace
}  // namespace tarv::features
