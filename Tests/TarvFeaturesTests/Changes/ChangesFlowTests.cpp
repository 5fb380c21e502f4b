// The Changes flow through the store: selecting files and the stale diffs
// it drops, committing and amending, discarding and undoing (never twice,
// never a commit by accident, never losing the record of a failed restore),
// and ignoring a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "../Diff/DiffFixtures.hpp"
#include "../Workspace/WorkspaceFixtures.hpp"
#include "Support/AppStoreHarness.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Errors/RemoteFailure.hpp"
#include "TarvCore/Errors/RestoreKeptEdits.hpp"
#include "TarvCore/Errors/RestoreNotStarted.hpp"
#include "TarvCore/Errors/DiscardMetOtherWrites.hpp"
#include "TarvCore/Errors/UnfinishedDiscard.hpp"
#include "TarvCore/Errors/WriteWarnings.hpp"
#include "TarvFeatures/App/AppReducer.hpp"
#include "TarvFeatures/Palette/PaletteCommands.hpp"

namespace tarv::features {
namespace {

using namespace fixtures;
using tarv::testing::AppStoreHarness;
using K = core::DiffLine::Kind;
using core::AppCommand;

const WorkspaceState& ws(const AppStoreHarness& h) { return *h.state().workspace; }

// A workspace whose status holds these files (all of them included).
AppState withFiles(std::vector<core::FileChange> files) {
    AppState state = withWorkspace();
    auto& workspace = *state.workspace;
    workspace.status.files = std::move(files);
    workspace.isStatusLoaded = true;
    return state;
}

// The jobs the last reduction started, leaving out the end a write's job
// reports after its outcome.
Ids outcomeJobIds(const AppStoreHarness& h) {
    const auto& reductions = h.log().reductions;
    for (auto it = reductions.rbegin(); it != reductions.rend(); ++it) {
        const auto* action = std::get_if<WorkspaceAction>(&it->action.value);
        if (!action || !std::holds_alternative<WorkspaceAction::WriteEnded>(action->value)) return it->jobIds;
    }
    return {};
}

core::Text overlayBody(const AppStoreHarness& h) {
    const auto* message = std::get_if<Overlay::Message>(&h.state().overlay->value);
    return message ? message->body : core::Text::raw("(no message overlay)");
}

core::Text overlayTitle(const AppStoreHarness& h) {
    const auto* message = std::get_if<Overlay::Message>(&h.state().overlay->value);
    return message ? message->title : core::Text::raw("(no message overlay)");
}

// Records whether each write was handed a token that can ever stop.
class StopWatchingRepository final : public tarv::testing::FakeRepository {
public:
    std::atomic<int> stoppableWrites = 0;

    std::string discard(const std::string& r, const std::vector<core::FileChange>& f, std::stop_token s) override {
        note(s);
        return FakeRepository::discard(r, f, s);
    }
    core::SnapshotRestore restoreSnapshot(const std::string& r, const std::string& ref,
                                          const std::vector<std::string>& p, std::stop_token s) override {
        note(s);
        return FakeRepository::restoreSnapshot(r, ref, p, s);
    }
    void ignore(const std::string& r, const core::FileChange& f, std::stop_token s) override {
        note(s);
        FakeRepository::ignore(r, f, s);
    }
    void commit(const std::string& r, const core::CommitMessage& m, const core::CommitSelection& c,
                std::stop_token s) override {
        note(s);
        FakeRepository::commit(r, m, c, s);
    }

private:
    void note(const std::stop_token& stop) {
        if (stop.stop_possible()) ++stoppableWrites;
    }
};

TEST(SelectFileTest, SelectsAStatusFileAndLoadsWhatItShows) {
    struct Case {
        const char* name;
        std::string path;
        std::optional<std::string> selected;
        Ids jobs;
    };
    const Case cases[] = {
        {"a modified file", "b", "b", {"diff"}},
        {"a conflicted file", "c", "c", {"diff", "conflict-read-c"}},
        {"a path the status does not list", "nope", "a", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withFiles({changed("a"), changed("b"), changed("c", core::ChangeKind::conflicted)});
        auto& workspace = *state.workspace;
        workspace.changes.selectedPath = "a";
        workspace.focus = WorkspaceFocus::summary;
        workspace.changes.conflictCursor = 2;
        workspace.changes.conflictOffset = 9;
        AppStoreHarness h(std::move(state));
        EXPECT_EQ(sendWorkspace(h, WorkspaceAction::SelectFile{c.path}), c.jobs);
        EXPECT_EQ(ws(h).changes.selectedPath, c.selected);
        const bool moved = !c.jobs.empty();
        EXPECT_EQ(ws(h).focus, moved ? WorkspaceFocus::files : WorkspaceFocus::summary);
        EXPECT_EQ(ws(h).changes.conflictCursor, moved ? 0 : 2);
        EXPECT_EQ(ws(h).changes.diff.path, moved ? std::optional<std::string>(c.path) : std::nullopt);
    }
}

TEST(MoveFileSelectionTest, StepsThroughTheVisibleFiles) {
    struct Case {
        const char* name;
        std::optional<std::string> selected;
        std::string filter;
        std::int64_t by;
        std::optional<std::string> expected;
        bool loads;
    };
    const Case cases[] = {
        {"down from nothing: the first", std::nullopt, "", 1, "a", true},
        {"up from nothing: the last", std::nullopt, "", -1, "c", true},
        {"zero from nothing: the last", std::nullopt, "", 0, "c", true},
        {"down", "a", "", 1, "b", true},
        {"past the end", "c", "", 1, "c", false},
        {"past the start", "a", "", -1, "a", false},
        {"a long step stops at the end", "a", "", 5, "c", true},
        {"the selected file is filtered out", "a", "c", 1, "c", true},
        {"nothing visible", "a", "zzz", 1, "a", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withFiles({changed("a"), changed("b"), changed("c")});
        state.workspace->changes.selectedPath = c.selected;
        state.workspace->changes.filter = core::EditableText(c.filter);
        AppStoreHarness h(std::move(state));
        EXPECT_EQ(sendWorkspace(h, WorkspaceAction::MoveFileSelection{c.by}), c.loads ? Ids{"diff"} : Ids{});
        EXPECT_EQ(ws(h).changes.selectedPath, c.expected);
    }
}

TEST(StaleResultTest, ResultsForAFileOrCommitNoLongerShownAreDropped) {
    AppState state = withFiles({changed("a"), changed("b")});
    auto& history = state.workspace->history;
    history.commits = commitsFrom(0, 2);
    history.list.selected = 1;
    history.selectedFilePath = "f";
    AppStoreHarness h(std::move(state));
    const core::Diff diff = testing::threeHunks();
    h.fakes.repository->answers.diffs = {{"a", diff}, {"b", diff}};

    sendWorkspace(h, WorkspaceAction::SelectFile{"a"});
    sendWorkspace(h, WorkspaceAction::SelectFile{"b"});
    const auto diffJobs = h.jobsWithID("diff");
    ASSERT_EQ(diffJobs.size(), 2u);
    EXPECT_TRUE(h.executor().isStopRequested(diffJobs[0]));
    h.executor().runJob(diffJobs[0]);
    EXPECT_EQ(h.drain(), 1u) << "only the job's end: a cancelled diff read sends nothing";

    h.send(AppAction(WorkspaceAction::DiffLoaded{"a", diff}));
    h.send(AppAction(WorkspaceAction::DiffFailed{"a", "late failure"}));
    EXPECT_EQ(ws(h).changes.diff.diff(), std::nullopt);
    EXPECT_EQ(ws(h).changes.diff.error, std::nullopt);
    EXPECT_TRUE(ws(h).changes.diff.isLoading);

    h.send(AppAction(WorkspaceAction::CommitDiffLoaded{"c0", "f", diff}));
    h.send(AppAction(WorkspaceAction::CommitDiffLoaded{"c1", "other", diff}));
    h.send(AppAction(WorkspaceAction::CommitDiffFailed{"c0", "f", "late failure"}));
    EXPECT_EQ(ws(h).history.diff.diff(), std::nullopt);
    EXPECT_EQ(ws(h).history.diff.error, std::nullopt);
    h.send(AppAction(WorkspaceAction::CommitDiffLoaded{"c1", "f", diff}));
    EXPECT_EQ(ws(h).history.diff.diff(), diff);
}

TEST(StaleResultTest, LinesChosenOnAnOlderDiffAreCarriedOverOrTheFileLeavesTheCommit) {
    using testing::hunkOf;
    // The middle hunk of three is chosen.
    const core::Diff old{false, {hunkOf(2, {" a", "+b", " c"}), hunkOf(20, {" k", "+l", " m"}),
                                 hunkOf(40, {" x", "+y", " z"})}};
    struct Case {
        const char* name;
        core::Diff loaded;
        // The partial lines afterwards; none when the file left the commit.
        std::optional<std::set<core::LineRef>> lines;
        std::vector<std::string> jobs;
    };
    const Case cases[] = {
        {"the same diff", old, std::set<core::LineRef>{{1, 1}}, {}},
        {"a line typed in the first hunk",
         core::Diff{false, {hunkOf(2, {" a", "+b", "+typed", " c"}), hunkOf(20, {" k", "+l", " m"}),
                            hunkOf(40, {" x", "+y", " z"})}},
         std::set<core::LineRef>{{1, 1}}, {}},
        {"the other hunks reverted: still only the chosen line",
         core::Diff{false, {hunkOf(20, {" k", "+l", " m"})}}, std::set<core::LineRef>{{0, 1}}, {}},
        {"the chosen line was edited",
         core::Diff{false, {hunkOf(2, {" a", "+b", " c"}), hunkOf(20, {" k", "+L", " m"}),
                            hunkOf(40, {" x", "+y", " z"})}},
         std::nullopt, {"toast"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withFiles({changed("a")});
        auto& changes = state.workspace->changes;
        changes.selectedPath = "a";
        changes.diff.path = "a";
        changes.partial["a"] = PartialFileSelection{{core::LineRef{1, 1}}, old};
        AppStoreHarness h(std::move(state));
        h.send(AppAction(WorkspaceAction::DiffLoaded{"a", c.loaded}));
        const auto& after = ws(h).changes;
        EXPECT_EQ(outcomeJobIds(h), c.jobs);
        EXPECT_EQ(after.includes("a"), c.lines.has_value());
        if (c.lines) {
            ASSERT_TRUE(after.partial.contains("a"));
            EXPECT_EQ(after.partial.at("a"), (PartialFileSelection{*c.lines, c.loaded}));
        } else {
            EXPECT_FALSE(after.partial.contains("a"));
            EXPECT_EQ(h.state().toast->text, core::Text::lineSelectionDropped());
            EXPECT_TRUE(h.state().toast->isError);
        }
        EXPECT_EQ(after.diff.diff(), c.loaded);
    }
}

TEST(CommitTest, NothingStartsWhileACommitIsNotPossible) {
    struct Case {
        const char* name;
        std::string summary;
        bool included;
        bool committing;
    };
    const Case cases[] = {
        {"blank summary", "   ", true, false},
        {"nothing included", "fix", false, false},
        {"a commit already runs", "fix", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withFiles({changed("a")});
        state.workspace->summary.setText(c.summary);
        if (!c.included) state.workspace->changes.excluded.insert("a");
        state.workspace->isCommitting = c.committing;
        AppStoreHarness h(std::move(state));
        EXPECT_EQ(sendWorkspace(h, WorkspaceAction::Commit{}), Ids{});
        EXPECT_EQ(ws(h).isCommitting, c.committing);
    }
}

// The commit's outcome lands on one frame: until the status read after it
// is in, the box shows the commit running, unchanged; then the box is
// emptied, the list no longer holds the committed file and the toast shows,
// in one reduction.
TEST(CommitTest, CommitsTheSelectionAndResetsTheCommitBoxWithTheListAfterIt) {
    struct Case {
        const char* name;
        bool amending;
        // The branch the status on screen shows; none: a detached HEAD.
        std::optional<std::string> head;
        std::string call;
        core::Text toast;
    };
    // The request carries the branch shown, which the commit checks under
    // the index lock.
    const Case cases[] = {
        {"commit", false, "main", "commit /r  fix it  a,b(partial) main", core::Text::toastCommitted("fix it")},
        {"amend", true, "main", "amend /r  fix it  a,b(partial) main", core::Text::toastAmended("fix it")},
        {"detached", false, std::nullopt, "commit /r  fix it  a,b(partial) HEAD", core::Text::toastCommitted("fix it")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withFiles({changed("a"), changed("b"), changed("excluded")});
        auto& workspace = *state.workspace;
        workspace.changes.excluded.insert("excluded");
        workspace.changes.partial["b"] = PartialFileSelection{{core::LineRef{0, 1}}, testing::threeHunks()};
        workspace.summary.setText(" fix it ");
        workspace.description.setText("why");
        workspace.coAuthors = {core::CoAuthor{"Ann", "ann@example.com"}};
        workspace.isAmending = c.amending;
        workspace.status.branch.head = c.head;
        workspace.autoSummary = "fix it";
        workspace.focus = WorkspaceFocus::summary;
        AppStoreHarness h(std::move(state));
        EXPECT_EQ(sendWorkspace(h, WorkspaceAction::Commit{}), (Ids{"commit"}));
        EXPECT_TRUE(ws(h).isCommitting);
        h.runJob("commit");
        h.drain();
        EXPECT_EQ(h.fakes.repository->calls(), (Paths{c.call}));
        EXPECT_EQ(outcomeJobIds(h), (Ids{"status"}));
        EXPECT_TRUE(ws(h).isCommitting);
        EXPECT_EQ(ws(h).summary.text(), " fix it ");
        EXPECT_EQ(ws(h).coAuthors.size(), 1u);
        EXPECT_EQ(ws(h).focus, WorkspaceFocus::summary);
        EXPECT_EQ(ws(h).status.files.size(), 3u);
        EXPECT_FALSE(h.state().toast);

        sendWorkspace(h, WorkspaceAction::StatusLoaded{statusOf({changed("b"), changed("excluded")})});
        ASSERT_TRUE(h.state().toast);
        EXPECT_EQ(h.state().toast->text, c.toast);
        const auto& after = ws(h);
        EXPECT_EQ(pathsOf(after.status.files), (Paths{"b", "excluded"}));
        EXPECT_FALSE(after.isCommitting);
        EXPECT_FALSE(after.madeCommit);
        EXPECT_FALSE(after.isAmending);
        EXPECT_TRUE(after.summary.isEmpty());
        EXPECT_TRUE(after.description.isEmpty());
        EXPECT_TRUE(after.description.allowsNewlines());
        EXPECT_TRUE(after.coAuthors.empty());
        EXPECT_EQ(after.autoSummary, std::nullopt);
        EXPECT_EQ(after.focus, WorkspaceFocus::files);
        EXPECT_EQ(after.tab, WorkspaceTab::changes);
        // What is left of b was left out by choice: it stays out.
        EXPECT_TRUE(after.changes.partial.empty());
        EXPECT_EQ(includedPaths(after), Paths{});
    }
}

// A watcher change while this program's commit is under way. While the
// commit runs the read waits for it, at most its bound
// (AppReducer::statusHold), then goes beside it; while the commit waits for
// another copy's turn the read goes at once, and so does every later one.
// Whatever went before, the commit's outcome reads the status once more: a
// commit that ends within the bound is followed by exactly one read.
TEST(CommitTest, AChangeDuringACommitWaitsBrieflyWhileItRunsAndNotAtAllWhileItWaits) {
    using WA = WorkspaceAction;
    enum class Meanwhile { nothing, boundPasses, turnWaited };
    struct Case {
        const char* name;
        Meanwhile meanwhile;
        std::size_t readsBeside;  // status reads before the commit's outcome
    };
    const Case cases[] = {
        {"the commit ends within the bound", Meanwhile::nothing, 0},
        {"the commit runs past the bound", Meanwhile::boundPasses, 1},
        {"the commit waits for another copy's turn", Meanwhile::turnWaited, 2},
    };
    core::MarkHolder otherCopy;
    otherCopy.pid = 4242;
    otherCopy.isThisProgram = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withFiles({changed("a")});
        state.workspace->summary.setText("fix");
        AppStoreHarness h(std::move(state));
        h.fakes.repository->answers.status = statusOf(Paths{});
        ASSERT_EQ(sendWorkspace(h, WA::Commit{}), (Ids{"commit"}));
        ASSERT_EQ(sendWorkspace(h, WA::FilesChanged{}), (Ids{"status"}));
        const std::size_t held = h.jobsWithID("status").back();
        EXPECT_TRUE(h.executor().waitsForLane(held));
        EXPECT_EQ(h.executor().job(held).afterAtMost, AppReducer::statusHold);

        if (c.meanwhile == Meanwhile::boundPasses) h.executor().boundsPass();
        if (c.meanwhile == Meanwhile::turnWaited) h.send(AppAction(WA::WriteTurnWaitChanged{"/r", std::vector{otherCopy}}));
        EXPECT_EQ(h.executor().waitsForLane(held), c.meanwhile == Meanwhile::nothing);
        if (c.meanwhile != Meanwhile::nothing) {
            ASSERT_TRUE(h.runJob("status"));
            h.drain();
        }
        if (c.meanwhile == Meanwhile::turnWaited) {
            ASSERT_EQ(sendWorkspace(h, WA::FilesChanged{}), (Ids{"status"}));
            const std::size_t beside = h.jobsWithID("status").back();
            EXPECT_FALSE(h.executor().job(beside).after.has_value()) << "a read waited for a waiting write";
            ASSERT_TRUE(h.runJob("status"));
            h.drain();
            h.send(AppAction(WA::WriteTurnWaitChanged{"/r", std::nullopt}));
        }
        EXPECT_EQ(h.fakes.repository->calls("status").size(), c.readsBeside);

        ASSERT_TRUE(h.runJob("commit"));
        h.drain();
        ASSERT_TRUE(h.runJob("status"));
        h.drain();
        EXPECT_EQ(h.fakes.repository->calls("status").size(), c.readsBeside + 1);
        EXPECT_TRUE(ws(h).status.files.empty());
        EXPECT_FALSE(ws(h).isRefreshing);
        for (const std::size_t read : h.jobsWithID("status")) EXPECT_TRUE(h.executor().job(read).ran);
    }
}

// A commit git made while another program moved the branch is a commit:
// the box empties, the screen reloads, an undo that waited for it goes on,
// and the notice says what happened; a refusal keeps the typed message and
// drops the waiting undo.
TEST(CommitTest, ACommitMadeWhileTheBranchMovedIsACommitWithANotice) {
    const core::WriteWarnings moved("git commit", "Se hizo el commit, pero la rama se movió", "The commit was made");
    struct Case {
        const char* name;
        bool amending;
        std::exception_ptr outcome;
        Ids jobs;
        std::string summary;
        bool undoGoesOn;
        std::optional<Overlay> overlay;
    };
    const Case cases[] = {
        {"commit", false, std::make_exception_ptr(moved), {"status"}, "", true,
         Overlay::message(core::Text::writeNoticeTitle(), core::Text::raw(""), moved.said)},
        {"amend", true, std::make_exception_ptr(moved), {"status"}, "", true,
         Overlay::message(core::Text::writeNoticeTitle(), core::Text::raw(""), moved.said)},
        {"refused", false, std::make_exception_ptr(core::GitError::invalidArgument("se movió", "moved")),
         {"status", "leftoversRelease"}, "fix", false,
         Overlay::message(core::Text::commitFailedTitle(), core::Text::raw("se movió"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withFiles({changed("a")});
        state.workspace->summary.setText("fix");
        state.workspace->isAmending = c.amending;
        state.workspace->undoWaits = true;
        AppStoreHarness h(std::move(state));
        h.fakes.repository->failWith(c.amending ? "amend" : "commit", c.outcome);
        sendWorkspace(h, WorkspaceAction::Commit{});
        ASSERT_TRUE(h.runJob("commit"));
        h.drain();
        EXPECT_EQ(h.lastJobIds(), c.jobs);
        if (c.undoGoesOn) {
            // Made: its outcome, and the undo that waited for it, go on
            // with the status read after it.
            EXPECT_TRUE(ws(h).undoWaits);
            EXPECT_FALSE(h.state().overlay);
            h.send(AppAction(WorkspaceAction::StatusLoaded{statusOf(Paths{})}));
            EXPECT_FALSE(ws(h).undoWaitsForStatus);
        }
        EXPECT_FALSE(ws(h).undoWaits);
        EXPECT_FALSE(ws(h).isCommitting);
        EXPECT_EQ(ws(h).summary.text(), c.summary);
        EXPECT_EQ(h.state().overlay, c.overlay);
    }
}

TEST(CommitTest, AFailureClearsTheFlagAndKeepsAClassifiedReason) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        core::Text body;
    };
    const Case cases[] = {
        {"classified", std::make_exception_ptr(core::RemoteFailure::authenticationFailed()),
         core::Text::remoteFailure(core::RemoteFailure::authenticationFailed())},
        {"git's own words", std::make_exception_ptr(core::GitError::commandFailed("git commit", 1, "hook said no")),
         core::Text::raw("hook said no")},
        {"another branch under the lock",
         std::make_exception_ptr(core::GitError::invalidArgument("rama cambiada", "the branch is now other")),
         core::Text::raw("rama cambiada")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withFiles({changed("a")});
        state.workspace->summary.setText("fix");
        AppStoreHarness h(std::move(state));
        h.fakes.repository->failWith("commit", c.error);
        sendWorkspace(h, WorkspaceAction::Commit{});
        ASSERT_TRUE(h.runJob("commit"));
        h.drain();
        // What changed meanwhile (another branch, a new tip) is read at once
        // (history and branches once that status is in), behind the reason; a commit left behind that held it back is
        // settled once its holders end.
        EXPECT_EQ(outcomeJobIds(h), (Ids{"status", "leftoversRelease"}));
        h.settle();
        EXPECT_FALSE(ws(h).isCommitting);
        ASSERT_TRUE(h.state().overlay);
        EXPECT_EQ(std::get<Overlay::Message>(h.state().overlay->value).title, core::Text::commitFailedTitle());
        EXPECT_EQ(overlayBody(h), c.body);
        EXPECT_EQ(ws(h).summary.text(), "fix") << "the message stays for another try";
    }
}

// Records the selection of each amend, with the commit it was shown on.
class AmendWatchingRepository final : public tarv::testing::FakeRepository {
public:
    std::vector<core::CommitSelection> amends;

    void amend(const std::string& r, const core::CommitMessage& m, const core::CommitSelection& c,
               std::stop_token s) override {
        amends.push_back(c);
        FakeRepository::amend(r, m, c, s);
    }
};

// An amend is bound to the commit whose message it loaded ("c1"): a commit
// made outside meanwhile ("c2", which the list already shows) is not what
// it rewrites. The write refuses, the reason is shown, and the box keeps
// its text and its amend mode; the ways on it names work, through the
// palette as it is then: cancelling leaves amend mode, and amending again
// then loads the message of the commit the branch is at now.
TEST(CommitTest, AnAmendNamesTheCommitWhoseMessageItLoaded) {
    tarv::testing::FakePorts fakes;
    auto repository = std::make_shared<AmendWatchingRepository>();
    Dependencies dependencies = fakes.dependencies();
    dependencies.repository = repository;
    AppState state = withFiles({changed("a")});
    state.workspace->status.branch.head = "main";
    state.workspace->status.branch.objectID = "c1";
    AppStoreHarness h(std::move(fakes), dependencies, std::move(state));
    repository->answers.headMessage = core::HeadMessage{"c1", core::CommitMessage{"second", ""}};
    sendWorkspace(h, WorkspaceAction::BeginAmend{});
    ASSERT_TRUE(h.runJob("amend"));
    h.drain();
    EXPECT_EQ(ws(h).amendTarget, "c1");

    core::WorkingTreeStatus moved = statusOf({changed("a")});
    moved.branch.head = "main";
    moved.branch.objectID = "c2";
    sendWorkspace(h, WorkspaceAction::StatusLoaded{moved});
    const std::string refused =
        "The amend was not made: it loaded the message of c1, and the branch main is now at c2. Nothing was "
        "touched. To go on, cancel amending (\u201CCancel amending the commit\u201D in the command palette), then "
        "amend again (\u201CAmend the last commit\u201D) to load the message of the commit it is at now.";
    repository->fail("amend", core::GitError::invalidArgument(refused, refused));
    EXPECT_EQ(sendWorkspace(h, WorkspaceAction::Commit{}), (Ids{"commit"}));
    ASSERT_TRUE(h.runJob("commit"));
    h.drain();
    ASSERT_EQ(repository->amends.size(), 1u);
    EXPECT_EQ(repository->amends[0].shownHead, (core::ShownHead{"main", "c1"}));
    EXPECT_EQ(overlayBody(h), core::Text::raw(refused));
    EXPECT_FALSE(ws(h).isCommitting);
    EXPECT_EQ(ws(h).summary.text(), "second");
    EXPECT_TRUE(ws(h).isAmending);

    // The ways on, as the palette offers them now: cancel amending (amend
    // is not offered while an amend is loaded), then amend again.
    const auto offered = [&](AppCommand command) {
        const auto commands = PaletteCommands::available(h.state());
        return std::find(commands.begin(), commands.end(), command) != commands.end();
    };
    h.send(OverlayAction::Dismiss{});
    EXPECT_FALSE(h.state().overlay);
    EXPECT_TRUE(offered(AppCommand::cancelAmend));
    EXPECT_FALSE(offered(AppCommand::amendCommit));
    h.send(AppAction::Command{AppCommand::cancelAmend});
    EXPECT_FALSE(ws(h).isAmending);
    EXPECT_EQ(ws(h).amendTarget, std::nullopt);
    ASSERT_TRUE(offered(AppCommand::amendCommit));

    repository->answers.headMessage = core::HeadMessage{"c2", core::CommitMessage{"outside", ""}};
    h.send(AppAction::Command{AppCommand::amendCommit});
    ASSERT_TRUE(h.runJob("amend"));
    h.drain();
    EXPECT_TRUE(ws(h).isAmending);
    EXPECT_EQ(ws(h).amendTarget, "c2");
    EXPECT_EQ(ws(h).summary.text(), "outside");
}

// A write's outcome waits for the status read it asked for: a made
// commit's (the box emptied, its toast), an ended write's name in the status
// bar (with its toast), an ended sync's button and counts (with its toast).
// A read asked before it (here by the watcher) that lands first still lists
// the files from before, and neither releases the outcome nor loses it. A
// read that does not say which it is counts as the newest.
TEST(CommitTest, TheOutcomeWaitsForItsOwnStatusRead) {
    enum class Outcome { commit, writeName, syncEnd };
    struct Read {
        int after;  // reads after the outcome's own (-1: the one before it); none below
        bool numbered;
        bool failed;
        bool releases;
    };
    struct Case {
        const char* name;
        std::vector<Read> reads;
        Outcome outcome = Outcome::commit;
    };
    const Case cases[] = {
        {"an earlier read lands first", {{-1, true, false, false}, {0, true, false, true}}},
        {"an earlier read fails first", {{-1, true, true, false}, {0, true, false, true}}},
        {"its own read fails", {{0, true, true, true}}},
        {"a read that does not say which", {{0, false, false, true}}},
        {"a write's name: an earlier read lands first", {{-1, true, false, false}, {0, true, false, true}},
         Outcome::writeName},
        {"a sync's end: an earlier read lands first", {{-1, true, false, false}, {0, true, false, true}},
         Outcome::syncEnd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withFiles({changed("a")});
        state.workspace->summary.setText("fix");
        if (c.outcome == Outcome::syncEnd) {
            state.workspace->remoteURL = "https://example.com/o/r.git";
            state.workspace->status.branch.head = "main";
            state.workspace->status.branch.upstream = "origin/main";
        }
        AppStoreHarness h(std::move(state));
        EXPECT_EQ(sendWorkspace(h, WorkspaceAction::FilesChanged{}), (Ids{"status"}));
        core::Text toast = core::Text::toastCommitted("fix");
        switch (c.outcome) {
            case Outcome::commit:
                sendWorkspace(h, WorkspaceAction::Commit{});
                ASSERT_TRUE(h.runJob("commit"));
                h.drain();
                ASSERT_TRUE(ws(h).madeCommit);
                break;
            case Outcome::writeName:
                sendWorkspace(h, WorkspaceAction::DiscardConfirmed{{changed("a")}});
                ASSERT_TRUE(h.runJob("discard"));
                h.drain();
                ASSERT_EQ(ws(h).runningWrites.size(), 1u);
                ASSERT_TRUE(ws(h).runningWrites[0].endsWithStatus);
                toast = core::Text::toastDiscarded();
                break;
            case Outcome::syncEnd:
                sendWorkspace(h, WorkspaceAction::Sync{core::SyncAction::fetch});
                sendWorkspace(h, WorkspaceAction::SyncFinished{core::SyncAction::fetch, false});
                ASSERT_TRUE(ws(h).sync.shownActivity());
                toast = core::Text::toastFetched();
                break;
        }
        const auto released = [&] {
            switch (c.outcome) {
                case Outcome::commit: return !ws(h).isCommitting && ws(h).summary.isEmpty();
                case Outcome::writeName: return ws(h).runningWrites.empty();
                case Outcome::syncEnd: return !ws(h).sync.shownActivity().has_value();
            }
            return false;
        };
        const std::int64_t own = ws(h).statusReadsAsked;
        for (const auto& read : c.reads) {
            const std::optional<std::int64_t> number =
                read.numbered ? std::optional<std::int64_t>(own + read.after) : std::nullopt;
            if (read.failed) {
                sendWorkspace(h, WorkspaceAction::StatusFailed{"status failed", number});
            } else {
                const Paths listed = read.after < 0 ? Paths{"a"} : Paths{};
                sendWorkspace(h, WorkspaceAction::StatusLoaded{statusOf(listed), std::nullopt, number});
            }
            EXPECT_EQ(released(), read.releases) << "after read " << read.after;
            if (c.outcome == Outcome::commit) {
                EXPECT_EQ(ws(h).isCommitting, !read.releases);
                EXPECT_EQ(ws(h).summary.isEmpty(), read.releases);
            }
            if (!read.releases) {
                EXPECT_TRUE(!h.state().toast || h.state().toast->text != toast);
            }
        }
        // The outcome's toast is on screen, or follows the one there.
        const bool shown = h.state().toast && h.state().toast->text == toast;
        const bool waits = std::any_of(h.state().toastsWaiting.begin(), h.state().toastsWaiting.end(),
                                       [&](const Toast& t) { return t.text == toast; });
        EXPECT_TRUE(shown || waits);
    }
}

TEST(DiscardTest, RecordsEveryPathItTouchedAndReloads) {
    AppState state = withFiles({changed("a")});
    AppStoreHarness h(std::move(state));
    auto moved = changed("new.txt", core::ChangeKind::renamed);
    moved.originalPath = "old.txt";
    EXPECT_EQ(sendWorkspace(h, WorkspaceAction::DiscardConfirmed{{changed("a"), moved}}), (Ids{"discard"}));
    h.runJob("discard");
    h.drain();
    EXPECT_EQ(h.fakes.repository->calls(), (Paths{"discard /r a,new.txt"}));
    EXPECT_EQ(ws(h).lastDiscard, (DiscardRecord{"refs/tarv/snapshots/1", {"a", "new.txt", "old.txt"}}));
    EXPECT_EQ(outcomeJobIds(h), (Ids{"status"}));
    EXPECT_EQ(heldToast(ws(h))->text, core::Text::toastDiscarded());
}

// A discard that failed once its snapshot existed keeps the snapshot for
// undo (and reloads the list, since part of it may be gone), for what it did
// when that is known; one that failed before changing anything keeps
// nothing, and undo then goes to the commit.
TEST(DiscardTest, AFailureAfterTheSnapshotKeepsItForUndo) {
    const auto broken = core::GitError::commandFailed("git checkout-index", 128, "unable to read a");
    struct Case {
        const char* name;
        std::exception_ptr failure;
        std::optional<DiscardRecord> record;
        Ids jobs;
        Paths undoCalls;
        // What the message says: the files found discarded, then why.
        core::Text body = core::Text::raw("unable to read a");
        std::string detail = {};
    };
    const core::Text discardedU = core::Text::raw(
        core::Text::discardStoppedPartway().render(core::Language::en) + "\n\nu\n\nunable to read a");
    // Git's write stopped part-way at "a" (a full disk): neither the user's
    // version nor HEAD's stands there, and the point holding the user's is
    // named for `u`.
    core::UnfinishedDiscard cutShort("refs/s/9", std::make_exception_ptr(broken), {"u"}, true);
    cutShort.replaced = {"a"};
    const core::Text cutShortBody = core::Text::raw(
        core::Text::discardStoppedPartway().render(core::Language::en) + "\n\nu\n\n" +
        core::Text::discardReplacedPartway().render(core::Language::en) + "\n\nrefs/s/9\n\na\n\nunable to read a");
    const Case cases[] = {
        {"half-way", std::make_exception_ptr(core::UnfinishedDiscard("refs/s/9", std::make_exception_ptr(broken))),
         DiscardRecord{"refs/s/9", {"a", "u"}}, {"status"}, {"restoreSnapshot /r refs/s/9 a,u"}},
        {"half-way, a file left neither the user's nor HEAD's", std::make_exception_ptr(cutShort),
         DiscardRecord{"refs/s/9", {"a", "u"}}, {"status"}, {"restoreSnapshot /r refs/s/9 a,u"}, cutShortBody},
        {"half-way, naming what it discarded",
         std::make_exception_ptr(core::UnfinishedDiscard("refs/s/9", std::make_exception_ptr(broken), {"u"})),
         DiscardRecord{"refs/s/9", {"a", "u"}}, {"status"}, {"restoreSnapshot /r refs/s/9 a,u"}, discardedU},
        {"half-way, having changed nothing else",
         std::make_exception_ptr(core::UnfinishedDiscard("refs/s/9", std::make_exception_ptr(broken), {"u"}, true)),
         DiscardRecord{"refs/s/9", {"u"}}, {"status"}, {"restoreSnapshot /r refs/s/9 u"}, discardedU},
        {"before the snapshot", std::make_exception_ptr(broken), std::nullopt, {"status"}, {"undoLastCommit /r - 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withFiles({changed("a"), changed("u", core::ChangeKind::untracked)});
        state.workspace->status.branch.objectID = "1";
        AppStoreHarness h(std::move(state));
        h.fakes.repository->failWith("discard", c.failure);
        sendWorkspace(h, WorkspaceAction::DiscardConfirmed{ws(h).status.files});
        h.runJob("discard");
        h.drain();
        EXPECT_EQ(ws(h).lastDiscard, c.record);
        EXPECT_EQ(overlayBody(h), c.body);
        EXPECT_EQ(std::get<Overlay::Message>(h.state().overlay->value).detail, c.detail);
        EXPECT_EQ(outcomeJobIds(h), c.jobs);
        sendWorkspace(h, WorkspaceAction::Undo{});
        h.runJob("undo");
        Paths undone = h.fakes.repository->calls("restoreSnapshot");
        for (const auto& call : h.fakes.repository->calls("undoLastCommit")) undone.push_back(call);
        EXPECT_EQ(undone, c.undoCalls);
    }
}

// A submodule's changes are inside it: a discard of submodules alone says
// so and runs nothing; beside other files, only those are discarded.
TEST(DiscardTest, SubmodulesAreLeftOut) {
    auto submodule = changed("sub");
    submodule.isSubmodule = true;
    AppStoreHarness h(withFiles({changed("a"), submodule}));
    EXPECT_EQ(sendWorkspace(h, WorkspaceAction::DiscardConfirmed{{submodule}}), Ids{});
    EXPECT_EQ(overlayBody(h), core::Text::discardSubmodule());
    EXPECT_EQ(sendWorkspace(h, WorkspaceAction::DiscardConfirmed{{submodule, changed("a")}}), (Ids{"discard"}));
    h.runJob("discard");
    EXPECT_EQ(h.fakes.repository->calls(), (Paths{"discard /r a"}));
    h.drain();
    // The toast says the submodule stayed as it was, not that all changes went.
    ASSERT_TRUE(heldToast(ws(h)).has_value());
    EXPECT_EQ(heldToast(ws(h))->text, core::Text::toastDiscardedSubmodulesKept());
}

// An untracked repository inside this one (git lists it whole, "inner/")
// keeps its changes inside it, as a submodule does: it is left out alike.
TEST(DiscardTest, RepositoriesInsideThisOneAreLeftOut) {
    const auto inner = changed("inner/", core::ChangeKind::untracked);
    AppStoreHarness h(withFiles({changed("a"), inner}));
    EXPECT_EQ(sendWorkspace(h, WorkspaceAction::DiscardConfirmed{{inner}}), Ids{});
    EXPECT_EQ(overlayBody(h), core::Text::discardNestedRepository());
    EXPECT_EQ(h.fakes.repository->calls(), Paths{});
    EXPECT_EQ(sendWorkspace(h, WorkspaceAction::DiscardConfirmed{{inner, changed("a")}}), (Ids{"discard"}));
    h.runJob("discard");
    EXPECT_EQ(h.fakes.repository->calls(), (Paths{"discard /r a"}));
    h.drain();
    ASSERT_TRUE(heldToast(ws(h)).has_value());
    EXPECT_EQ(heldToast(ws(h))->text, core::Text::toastDiscardedRepositoriesKept());
}

// A discard that met another program's writes is done (its undo is kept),
// but the words say what was kept and where, never the plain toast.
TEST(DiscardTest, AnotherProgramsWritesAreSaidWithWhereTheyAre) {
    struct Case {
        const char* name;
        std::vector<std::string> kept;
        std::vector<std::string> standing;
        std::vector<core::AsideCopy> leftAside;
        std::string body;
        // What `u` takes back: never what another program left standing.
        std::vector<std::string> undone;
        std::vector<std::string> replaced = {};
    };
    // Both recovery points are named: the other program's, then the user's
    // (the one u restores).
    const std::string kept = core::Text::discardKeptOtherWrites().english() + "\n\nrefs/s/8\nrefs/s/9\n";
    const std::string left = core::Text::discardLeftOtherWrites().english() + "\n";
    const std::string aside = core::Text::discardLeftSetAside().english() + "\n";
    const std::string copy = ".tarv-aside-1-0123456789abcdef";
    const Case cases[] = {
        {"written before the discard took it", {"a"}, {}, {}, kept + "\na", {"a", "u"}},
        {"written again once taken", {}, {"u"}, {}, left + "\nu", {"a"}},
        {"both", {"a"}, {"u"}, {}, kept + "\na\n\n" + left + "\nu", {"a"}},
        {"a copy set aside that could not go, named with its file", {}, {}, {{"a", copy}},
         aside + "\n" + copy + " (copy of a)", {"a", "u"}},
        // The user's version left the tree: the point that holds it is
        // named, and `u` brings it back.
        {"written once the user's file was taken", {}, {}, {},
         core::Text::discardReplacedByOtherWrites().english() + "\n\nrefs/s/9\n\nu", {"a", "u"}, {"u"}},
        {"written once taken, beside one left standing", {}, {"a"}, {},
         core::Text::discardReplacedByOtherWrites().english() + "\n\nrefs/s/9\n\nu\n\n" + left + "\na", {"u"}, {"u"}},
        // Nothing of the user's left the tree: nothing for `u` to undo.
        {"every file written again, the user's still there", {}, {"a", "u"}, {}, left + "\na\nu", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppStoreHarness h(withFiles({changed("a"), changed("u", core::ChangeKind::untracked)}));
        core::DiscardMetOtherWrites met("refs/s/9", c.kept, c.standing, "refs/s/8", c.leftAside);
        met.replaced = c.replaced;
        h.fakes.repository->failWith("discard", std::make_exception_ptr(met));
        sendWorkspace(h, WorkspaceAction::DiscardConfirmed{ws(h).status.files});
        h.runJob("discard");
        h.drain();
        EXPECT_EQ(ws(h).lastDiscard,
                  c.undone.empty() ? std::nullopt : std::optional(DiscardRecord{"refs/s/9", c.undone}));
        EXPECT_EQ(overlayTitle(h), c.leftAside.empty() ? core::Text::discardMetOtherWritesTitle()
                                                       : core::Text::discardLeftSetAsideTitle());
        EXPECT_EQ(overlayBody(h), core::Text::raw(c.body));
        EXPECT_FALSE(heldToast(ws(h)).has_value()) << "no plain success";
        EXPECT_EQ(outcomeJobIds(h), (Ids{"status"}));
        EXPECT_EQ(ws(h).discardsRunning, 0);
    }
}

// Edits inside a submodule leave nothing here to commit (git would refuse
// with its whole status): the submodule is listed but never included, so the
// commit's count and the commit leave it out, and including it says why. A
// new commit checked out in a submodule is a change this repository commits.
TEST(CommitTest, ASubmoduleWithChangesOnlyInsideIsLeftOutOfTheCommit) {
    auto inside = changed("sub");
    inside.isSubmodule = true;
    auto moved = changed("sub2");
    moved.isSubmodule = true;
    moved.submoduleCommitChanged = true;
    core::WorkingTreeStatus status = statusOf({changed("a"), inside, moved});
    status.branch.head = "main";
    AppStoreHarness h(withWorkspace());
    sendWorkspace(h, WorkspaceAction::StatusLoaded{status});
    EXPECT_EQ(includedPaths(ws(h)), (Paths{"a", "sub2"}));
    EXPECT_EQ(ws(h).includedCount(), 2);

    sendWorkspace(h, WorkspaceAction::ToggleInclude{"sub"});
    EXPECT_EQ(overlayBody(h), core::Text::commitSubmodule());
    EXPECT_EQ(ws(h).includedCount(), 2);
    // Excluding and including all again never takes it in.
    sendWorkspace(h, WorkspaceAction::ToggleAll{});
    EXPECT_EQ(ws(h).includedCount(), 0);
    sendWorkspace(h, WorkspaceAction::ToggleAll{});
    EXPECT_EQ(includedPaths(ws(h)), (Paths{"a", "sub2"}));
    EXPECT_EQ(ws(h).changes.visibleFiles(ws(h).status).inclusion(), VisibleFiles::Inclusion::all);

    AppState state = h.state();
    state.overlay.reset();
    state.workspace->summary.setText("bump");
    AppStoreHarness committing(std::move(state));
    EXPECT_EQ(sendWorkspace(committing, WorkspaceAction::Commit{}), (Ids{"commit"}));
    committing.runJob("commit");
    EXPECT_EQ(committing.fakes.repository->calls(), (Paths{"commit /r bump a,sub2 main"}));

    // A new commit checked out in it: now there is something to commit.
    inside.submoduleCommitChanged = true;
    status.files[1] = inside;
    sendWorkspace(h, WorkspaceAction::StatusLoaded{status});
    EXPECT_EQ(includedPaths(ws(h)), (Paths{"a", "sub", "sub2"}));
}

TEST(DiscardTest, ASecondDiscardNeverStopsTheFirstAndBothAreReduced) {
    tarv::testing::FakePorts fakes;
    auto repository = std::make_shared<StopWatchingRepository>();
    Dependencies dependencies = fakes.dependencies();
    dependencies.repository = repository;
    AppStoreHarness h(std::move(fakes), dependencies, withFiles({changed("a"), changed("b")}));

    sendWorkspace(h, WorkspaceAction::DiscardConfirmed{{changed("a")}});
    sendWorkspace(h, WorkspaceAction::DiscardConfirmed{{changed("b")}});
    const auto jobs = h.jobsWithID("discard");
    ASSERT_EQ(jobs.size(), 2u);
    ASSERT_FALSE(h.executor().isStopRequested(jobs[0])) << "the store stopped a write it replaced";
    h.settle();
    EXPECT_EQ(repository->calls("discard"), (Paths{"discard /r a", "discard /r b"}));
    EXPECT_EQ(repository->stoppableWrites, 0);
    const auto actions = h.reducedActions();
    EXPECT_EQ(std::count(actions.begin(), actions.end(),
                         AppAction(WorkspaceAction::Discarded{DiscardRecord{"refs/tarv/snapshots/1", {"a"}}})),
              1);
    EXPECT_EQ(ws(h).lastDiscard, (DiscardRecord{"refs/tarv/snapshots/1", {"b"}}));
}

TEST(UndoTest, ChoosesTheDiscardFirstThenAnUnpushedCommit) {
    struct Case {
        const char* name;
        bool discardRecorded;
        std::optional<std::string> head;
        std::optional<std::string> upstream;
        std::int64_t ahead;
        Ids jobs;
        std::optional<core::Text> toast;
        Paths calls;
        std::optional<core::RepositoryOperation> operation = std::nullopt;
    };
    using Operation = core::RepositoryOperation;
    const Case cases[] = {
        {"the last discard, whatever the branch", true, "1", "origin/main", 0, {"undo"}, std::nullopt,
         {"restoreSnapshot /r refs/s/1 a,b"}},
        {"no commit yet", false, std::nullopt, std::nullopt, 0, {"toast"}, core::Text::toastNothingToUndo(), {}},
        {"already pushed", false, "1", "origin/main", 0, {"toast"}, core::Text::toastUndoNotAllowed(), {}},
        {"ahead of the upstream", false, "1", "origin/main", 2, {"undo"}, std::nullopt, {"undoLastCommit /r main 1"}},
        {"no upstream at all", false, "1", std::nullopt, 0, {"undo"}, std::nullopt, {"undoLastCommit /r main 1"}},
        {"a merge in progress: the discard still", true, "1", std::nullopt, 0, {"undo"}, std::nullopt,
         {"restoreSnapshot /r refs/s/1 a,b"}, Operation::merge},
        {"a merge in progress: no commit", false, "1", std::nullopt, 0, {"toast"},
         core::Text::toastUndoDuringOperation(), {}, Operation::merge},
        {"a rebase in progress: no commit", false, "1", "origin/main", 2, {"toast"},
         core::Text::toastUndoDuringOperation(), {}, Operation::rebase},
        {"a cherry-pick in progress: no commit", false, "1", std::nullopt, 0, {"toast"},
         core::Text::toastUndoDuringOperation(), {}, Operation::cherryPick},
        {"a revert in progress: no commit", false, "1", std::nullopt, 0, {"toast"},
         core::Text::toastUndoDuringOperation(), {}, Operation::revert},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withWorkspace();
        auto& workspace = *state.workspace;
        if (c.discardRecorded) workspace.lastDiscard = DiscardRecord{"refs/s/1", {"a", "b"}};
        workspace.status.operation = c.operation;
        workspace.status.branch.head = "main";
        workspace.status.branch.objectID = c.head;
        workspace.status.branch.upstream = c.upstream;
        workspace.status.branch.ahead = c.ahead;
        AppStoreHarness h(std::move(state));
        EXPECT_EQ(sendWorkspace(h, WorkspaceAction::Undo{}), c.jobs);
        if (c.toast) {
            EXPECT_EQ(h.state().toast->text, *c.toast);
        }
        h.runJob("undo");
        EXPECT_EQ(h.fakes.repository->calls(), c.calls);
    }
}

// The undone commit's message goes into the commit box only when nothing
// typed is there (a summary the program filled in itself counts as
// nothing); a draft stays. The toast names the commit taken back.
TEST(UndoTest, AnUndoneCommitRefillsTheCommitBoxUnlessADraftIsThere) {
    struct Case {
        const char* name;
        std::string summary;
        std::string description;
        std::optional<std::string> autoSummary;
        std::string summaryAfter;
        std::string descriptionAfter;
        core::Text said;
    };
    const Case cases[] = {
        {"an empty box", "", "", std::nullopt, "the summary", "the body", core::Text::toastUndoneCommit()},
        {"the program's own summary", "Merge x", "", "Merge x", "the summary", "the body",
         core::Text::toastUndoneCommit()},
        {"a typed summary", "my draft", "", std::nullopt, "my draft", "", core::Text::toastUndoneCommitDraftKept()},
        {"a typed description only", "", "notes", std::nullopt, "", "notes",
         core::Text::toastUndoneCommitDraftKept()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withWorkspace();
        state.workspace->status.branch.objectID = "0123456789abcdef";
        state.workspace->tab = WorkspaceTab::history;
        state.workspace->focus = WorkspaceFocus::historyList;
        state.workspace->summary.setText(c.summary);
        state.workspace->description.setText(c.description);
        state.workspace->autoSummary = c.autoSummary;
        AppStoreHarness h(std::move(state));
        h.fakes.repository->answers.undoneMessage = core::CommitMessage{"the summary", "the body"};
        sendWorkspace(h, WorkspaceAction::Undo{});
        h.runJob("undo");
        h.drain();
        EXPECT_EQ(outcomeJobIds(h), (Ids{"status"}));
        EXPECT_EQ(ws(h).summary.text(), c.summaryAfter);
        EXPECT_EQ(ws(h).description.text(), c.descriptionAfter);
        EXPECT_EQ(ws(h).tab, WorkspaceTab::changes);
        EXPECT_EQ(ws(h).focus, WorkspaceFocus::files);
        EXPECT_FALSE(ws(h).isUndoing);
        ASSERT_TRUE(heldToast(ws(h)).has_value());
        EXPECT_EQ(heldToast(ws(h))->text,
                  core::Text::raw(c.said.render(h.state().language) + " · 0123456 the summary"));
    }
}

// A quick double press: the running restore is not replaced, the discard
// is restored once, and the second press does not fall through to the
// commit (the record was already consumed when it came).
TEST(UndoTest, ASecondUndoWhileOneRunsIsRefused) {
    tarv::testing::FakePorts fakes;
    auto repository = std::make_shared<StopWatchingRepository>();
    Dependencies dependencies = fakes.dependencies();
    dependencies.repository = repository;
    AppState state = withWorkspace();
    state.workspace->lastDiscard = DiscardRecord{"refs/s/1", {"a"}};
    state.workspace->status.branch.objectID = "1";
    AppStoreHarness h(std::move(fakes), dependencies, std::move(state));
    repository->answers.status.branch.objectID = "1";

    EXPECT_EQ(sendWorkspace(h, WorkspaceAction::Undo{}), (Ids{"undo"}));
    EXPECT_EQ(sendWorkspace(h, WorkspaceAction::Undo{}), Ids{});
    h.settle();
    EXPECT_EQ(repository->calls("restoreSnapshot"), (Paths{"restoreSnapshot /r refs/s/1 a"}));
    EXPECT_EQ(repository->stoppableWrites, 0);
    EXPECT_EQ(ws(h).lastDiscard, std::nullopt);
    EXPECT_FALSE(ws(h).isUndoing);

    // Once it reported, the next undo is the commit's.
    EXPECT_EQ(sendWorkspace(h, WorkspaceAction::Undo{}), (Ids{"undo"}));
    EXPECT_EQ(sendWorkspace(h, WorkspaceAction::Undo{}), Ids{});
    h.settle();
    EXPECT_EQ(repository->calls("undoLastCommit"), (Paths{"undoLastCommit /r - 1"}));
}

// The undo of a commit names the commit on screen; when the write refuses
// because HEAD moved meanwhile, its words are shown and the screen reloads.
TEST(UndoTest, ARefusedCommitUndoShowsWhyAndReloads) {
    AppState state = withWorkspace();
    state.workspace->status.branch.head = "main";
    state.workspace->status.branch.objectID = "c1";
    AppStoreHarness h(std::move(state));
    const std::string moved = "The branch main moved: the screen showed c1 and now it is at c2. Nothing was touched.";
    h.fakes.repository->fail("undoLastCommit", core::GitError::invalidArgument(moved, moved));
    sendWorkspace(h, WorkspaceAction::Undo{});
    h.runJob("undo");
    h.drain();
    EXPECT_EQ(h.fakes.repository->calls(), (Paths{"undoLastCommit /r main c1"}));
    EXPECT_EQ(overlayBody(h), core::Text::raw(moved));
    EXPECT_EQ(outcomeJobIds(h), (Ids{"status"}));
    EXPECT_TRUE(ws(h).headReadsDue) << "history and branches follow the status";
    EXPECT_FALSE(ws(h).isUndoing);
}

TEST(UndoTest, AFailedRestoreKeepsTheRecordForAnotherTry) {
    AppState state = withWorkspace();
    state.workspace->lastDiscard = DiscardRecord{"refs/s/1", {"a"}};
    AppStoreHarness h(std::move(state));
    h.fakes.repository->fail("restoreSnapshot", core::GitError::commandFailed("git restore", 1, "locked"));
    sendWorkspace(h, WorkspaceAction::Undo{});
    EXPECT_EQ(ws(h).lastDiscard, std::nullopt) << "consumed while the restore runs";
    h.settle();
    EXPECT_EQ(ws(h).lastDiscard, (DiscardRecord{"refs/s/1", {"a"}}));
    EXPECT_EQ(overlayTitle(h), core::Text::undoUnfinished()) << "u finishes it";
    EXPECT_EQ(overlayBody(h), core::Text::raw("locked"));
    EXPECT_FALSE(ws(h).isUndoing);

    h.fakes.repository->succeed("restoreSnapshot");
    sendWorkspace(h, WorkspaceAction::Undo{});
    settleKeepingToast(h);
    EXPECT_EQ(h.fakes.repository->calls("restoreSnapshot").size(), 2u);
    EXPECT_EQ(ws(h).lastDiscard, std::nullopt);
    EXPECT_EQ(h.state().toast->text, core::Text::toastRestored());
}

// An undo that failed before it wrote anything (its record could not be
// written on a full disk) says that nothing changed, in the words of the
// failure, and `u` tries it again.
TEST(UndoTest, AnUndoThatWroteNothingSaysSo) {
    AppState state = withWorkspace();
    state.workspace->lastDiscard = DiscardRecord{"refs/s/1", {"a"}};
    AppStoreHarness h(std::move(state));
    const std::string full = "The record of the write in progress could not be written at "
                             "'/r/.git/tarv-restore-in-progress': No space left on device. Nothing was touched.";
    h.fakes.repository->failWith("restoreSnapshot",
                                 std::make_exception_ptr(core::RestoreNotStarted(std::make_exception_ptr(
                                     core::GitError::invalidArgument(full, full)))));
    sendWorkspace(h, WorkspaceAction::Undo{});
    h.settle();
    EXPECT_EQ(overlayTitle(h), core::Text::undoNotStarted());
    EXPECT_EQ(overlayBody(h), core::Text::raw(full));
    EXPECT_EQ(ws(h).lastDiscard, (DiscardRecord{"refs/s/1", {"a"}}));
    EXPECT_FALSE(ws(h).isUndoing);

    h.fakes.repository->succeed("restoreSnapshot");
    sendWorkspace(h, WorkspaceAction::Undo{});
    settleKeepingToast(h);
    EXPECT_EQ(h.fakes.repository->calls("restoreSnapshot").size(), 2u);
    EXPECT_EQ(h.state().toast->text, core::Text::toastRestored());
}

// An undo that first kept edits made after the discard says so, with the
// recovery point and the paths (the first ten), instead of the plain toast.
TEST(UndoTest, KeptLaterEditsAreShownWithTheirRecoveryPoint) {
    AppState state = withWorkspace();
    state.workspace->lastDiscard = DiscardRecord{"refs/s/1", {"a"}};
    AppStoreHarness h(std::move(state));
    core::SnapshotRestore outcome{"refs/tarv/snapshots/9-abcdef0", {}};
    for (int i = 0; i < 11; ++i) outcome.editedPaths.push_back("f" + std::to_string(i));
    h.fakes.repository->answers.snapshotRestore = outcome;
    sendWorkspace(h, WorkspaceAction::Undo{});
    h.runJob("undo");
    h.drain();
    EXPECT_EQ(overlayTitle(h), core::Text::undoKeptEditsTitle());
    EXPECT_EQ(overlayBody(h), core::Text::raw(core::Text::undoKeptEditsBody().english() +
                                              "\n\nrefs/tarv/snapshots/9-abcdef0\n\nf0\nf1\nf2\nf3\nf4\nf5\nf6\nf7\nf8\nf9\n…"));
    EXPECT_EQ(outcomeJobIds(h), (Ids{"status"}));
    EXPECT_FALSE(ws(h).isUndoing);
}

// An undo that left files as another program wrote them while it ran says
// what came back and what did not, names the recovery point that still
// holds what was discarded there, and keeps that part for the next `u`,
// which undoes it (not the last commit).
TEST(UndoTest, FilesAnotherProgramWroteMeanwhileAreNamed) {
    struct Case {
        const char* name;
        std::vector<std::string> discarded;
        core::SnapshotRestore outcome;
        core::Text title;
        std::string body;
        DiscardRecord left;
    };
    const auto left = [](const std::string& paths) { return core::Text::undoLeftOtherWrites().english() + "\n" + paths; };
    const std::string stillThere = "\n\n" + core::Text::undoStillInRecoveryPoint().english() + "\n\nrefs/s/1";
    const std::string back = "\n\n" + core::Text::undoBroughtBack().english() + "\n";
    const Case cases[] = {
        {"some left alone", {"a", "b"}, {std::nullopt, {}, {"b"}}, core::Text::undoPartlyRestoredTitle(),
         left("\nb") + stillThere + back + "\na", {"refs/s/1", {"b"}}},
        {"kept and left alone", {"a", "b"}, {"refs/tarv/snapshots/9-abcdef0", {"a"}, {"b"}},
         core::Text::undoPartlyRestoredTitle(),
         core::Text::undoKeptEditsBody().english() + "\n\nrefs/tarv/snapshots/9-abcdef0\n\na\n\n" + left("\nb") +
             stillThere + back + "\na",
         {"refs/s/1", {"b"}}},
        {"every file saved again", {"a", "b"}, {std::nullopt, {}, {"a", "b"}}, core::Text::undoNothingRestoredTitle(),
         left("\na\nb") + stillThere, {"refs/s/1", {"a", "b"}}},
        {"a file inside a discarded folder", {"d", "e"}, {std::nullopt, {}, {"d/x"}},
         core::Text::undoPartlyRestoredTitle(), left("\nd/x") + stillThere + back + "\ne", {"refs/s/1", {"d/x"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withWorkspace();
        state.workspace->lastDiscard = DiscardRecord{"refs/s/1", c.discarded};
        AppStoreHarness h(std::move(state));
        h.fakes.repository->answers.snapshotRestore = c.outcome;
        sendWorkspace(h, WorkspaceAction::Undo{});
        h.runJob("undo");
        h.drain();
        EXPECT_EQ(overlayTitle(h), c.title);
        EXPECT_EQ(overlayBody(h), core::Text::raw(c.body));
        EXPECT_FALSE(h.state().toast.has_value()) << "no plain success";
        EXPECT_EQ(ws(h).lastDiscard, c.left);
        EXPECT_FALSE(ws(h).isUndoing);

        h.fakes.repository->answers.snapshotRestore = {};
        sendWorkspace(h, WorkspaceAction::Undo{});
        h.runJob("undo");
        h.drain();
        std::string paths;
        for (const auto& path : c.left.paths) paths += (paths.empty() ? "" : ",") + path;
        EXPECT_EQ(h.fakes.repository->calls("restoreSnapshot").back(), "restoreSnapshot /r refs/s/1 " + paths);
        EXPECT_TRUE(h.fakes.repository->calls("undoLastCommit").empty());
        EXPECT_EQ(ws(h).lastDiscard, std::nullopt);
    }
}

// An undo of a discard that left no path to bring back writes nothing and
// never says it restored anything: it names the recovery point instead.
TEST(UndoTest, AnUndoWithNoPathLeftNeverSaysRestored) {
    AppState state = withWorkspace();
    state.workspace->lastDiscard = DiscardRecord{"refs/s/1", {}};
    AppStoreHarness h(std::move(state));
    sendWorkspace(h, WorkspaceAction::Undo{});
    h.runJob("undo");
    h.drain();
    EXPECT_EQ(overlayTitle(h), core::Text::undoNothingRestoredTitle());
    EXPECT_EQ(overlayBody(h), core::Text::raw(core::Text::undoNothingLeftToRestore().english() + "\n\nrefs/s/1"));
    EXPECT_FALSE(h.state().toast.has_value()) << "no plain success";
    EXPECT_EQ(ws(h).lastDiscard, std::nullopt);
    EXPECT_FALSE(ws(h).isUndoing);
}

// An undo that failed part-way says what came back, what did not (which
// `u` then brings back), where it kept later edits, then why it stopped.
TEST(UndoTest, AFailedUndoSaysWhatCameBackAndWhereItKeptLaterEdits) {
    struct Case {
        const char* name;
        std::vector<std::string> restored;
        std::vector<std::string> notRestored;
        std::string kept;
        std::string body;
        std::vector<std::string> undone;
    };
    const std::string why = "cannot restore a: disk full";
    const std::string keptLine = core::Text::undoFailedKeptEdits().english() + "\nrefs/tarv/snapshots/9-abcdef0";
    const Case cases[] = {
        {"kept edits, nothing known of the paths", {}, {}, "refs/tarv/snapshots/9-abcdef0", keptLine + "\n\n" + why,
         {"a", "b"}},
        {"part of it back", {"b"}, {"a"}, "",
         core::Text::undoBroughtBack().english() + "\n\nb\n\n" + core::Text::undoNotYetRestored().english() +
             "\n\na\n\n" + why,
         {"a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withWorkspace();
        state.workspace->lastDiscard = DiscardRecord{"refs/s/1", {"a", "b"}};
        AppStoreHarness h(std::move(state));
        core::RestoreKeptEdits failed(c.kept, std::make_exception_ptr(core::GitError::commandFailed("write a", 1, why)));
        failed.restored = c.restored;
        failed.notRestored = c.notRestored;
        h.fakes.repository->failWith("restoreSnapshot", std::make_exception_ptr(failed));
        sendWorkspace(h, WorkspaceAction::Undo{});
        h.settle();
        EXPECT_EQ(overlayTitle(h), core::Text::undoUnfinished());
        EXPECT_EQ(overlayBody(h), core::Text::raw(c.body));
        EXPECT_EQ(ws(h).lastDiscard, (DiscardRecord{"refs/s/1", c.undone}));
    }
}

TEST(UndoTest, ANewerDiscardIsNotReplacedByTheOneWhoseRestoreFailed) {
    AppState state = withWorkspace();
    state.workspace->lastDiscard = DiscardRecord{"refs/s/1", {"a"}};
    AppStoreHarness h(std::move(state));
    sendWorkspace(h, WorkspaceAction::Undo{});
    h.send(AppAction(WorkspaceAction::Discarded{DiscardRecord{"refs/s/2", {"b"}}}));
    h.send(AppAction(WorkspaceAction::UndoFailed{"locked"}));
    EXPECT_EQ(ws(h).lastDiscard, (DiscardRecord{"refs/s/2", {"b"}}));
}

// `u` pressed while a discard or a commit runs acts on what that write did,
// never on the commit before it: it says it waits, and once the write
// reports (after a commit, once the status shows it) it takes it back; a
// write that changed nothing leaves it nothing to take back.
TEST(UndoTest, WaitsForTheDiscardOrCommitThatRuns) {
    const auto broken = core::GitError::commandFailed("git checkout-index", 128, "unable to read a");
    struct Case {
        const char* name;
        bool committing;                 // else a discard runs
        std::exception_ptr failure;      // of that write
        Paths undoCalls;                 // once it reported and the screen read again
    };
    const Case cases[] = {
        {"a discard", false, nullptr, {"restoreSnapshot /r refs/tarv/snapshots/1 a"}},
        {"a discard stopped half-way", false,
         std::make_exception_ptr(core::UnfinishedDiscard("refs/s/9", std::make_exception_ptr(broken))),
         {"restoreSnapshot /r refs/s/9 a"}},
        {"a discard refused before its snapshot", false, std::make_exception_ptr(broken), {}},
        {"a commit", true, nullptr, {"undoLastCommit /r main 2"}},
        {"a refused commit", true, std::make_exception_ptr(broken), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withFiles({changed("a")});
        state.workspace->status.branch.head = "main";
        state.workspace->status.branch.objectID = "1";
        state.workspace->summary.setText("fix");
        AppStoreHarness h(std::move(state));
        // What the status reads once the write is done.
        h.fakes.repository->answers.status.branch.head = "main";
        h.fakes.repository->answers.status.branch.objectID = c.committing ? "2" : "1";
        const char* job = c.committing ? "commit" : "discard";
        if (c.failure) h.fakes.repository->failWith(job, c.failure);
        EXPECT_EQ(c.committing ? sendWorkspace(h, WorkspaceAction::Commit{})
                               : sendWorkspace(h, WorkspaceAction::DiscardConfirmed{{changed("a")}}),
                  Ids{job});

        EXPECT_EQ(sendWorkspace(h, WorkspaceAction::Undo{}), Ids{"toast"});
        EXPECT_EQ(h.state().toast->text, core::Text::toastUndoWaits());
        EXPECT_TRUE(ws(h).undoWaits);
        h.runJob(job);
        h.drain();
        h.settle();
        EXPECT_FALSE(ws(h).undoWaits);
        Paths undone = h.fakes.repository->calls("restoreSnapshot");
        for (const auto& call : h.fakes.repository->calls("undoLastCommit")) undone.push_back(call);
        EXPECT_EQ(undone, c.undoCalls);
        EXPECT_FALSE(ws(h).isUndoing);
    }
}

// A discard, or its undo, that the last run stopped in the middle of is
// found when the repository opens: a notice says which, and `u` finishes
// the undo of it before any other undo (here the repository's only commit).
TEST(UndoTest, AnInterruptedDiscardOrUndoFoundAtOpeningComesFirst) {
    using Step = core::UnfinishedRestore::Step;
    struct Case {
        const char* name;
        Step step;
        // What the start found at "a" and "u".
        std::vector<std::string> done;
        std::vector<std::string> untouched;
        std::vector<core::AsideCopy> leftAside;
        std::string notice;
        // The paths `u` takes back; none: `u` means the commit.
        std::string undone;
        std::vector<std::string> indexPending = {};
        std::vector<std::string> replaced = {};
        std::vector<std::string> othersStanding = {};
    };
    const std::string copy = ".tarv-aside-1-0123456789abcdef";
    const auto en = [](const core::Text& text) { return text.english(); };
    const std::string copyLine = en(core::Text::restoreLeftSetAside()) + "\n\n" + copy + " (copy of a)";
    const Case cases[] = {
        {"a discard done in part: only what is discarded comes back", Step::discard, {"a"}, {"u"}, {},
         en(core::Text::unfinishedDiscardFound()) + "\n\na\n\n" + en(core::Text::discardNotDone()) + "\n\nu", "a"},
        {"a discard that git finished", Step::discard, {"a", "u"}, {}, {}, en(core::Text::unfinishedDiscardFinished()),
         "a,u"},
        {"a discard that git finished beside a copy it left: not everything is in the recovery point",
         Step::discard, {"a", "u"}, {}, {{"a", copy}},
         en(core::Text::unfinishedDiscardFinishedCopiesStay()) + "\n\n" + copyLine, "a,u"},
        {"a discard stopped before it changed anything: nothing to take back", Step::discard, {}, {"a", "u"}, {},
         en(core::Text::unfinishedDiscardNothingDone()), ""},
        {"an undo done in part: the rest comes back", Step::undo, {"a"}, {"u"}, {},
         en(core::Text::unfinishedUndoFound()) + "\n\n" + en(core::Text::undoBroughtBack()) + "\n\na\n\n" +
             en(core::Text::undoNotYetRestored()) + "\n\nu",
         "u"},
        {"an undo stopped before it changed anything, a copy named with its file", Step::undo, {}, {"a", "u"},
         {{"a", copy}}, en(core::Text::unfinishedUndoNothingDone()) + "\n\n" + copyLine, "a,u"},
        {"an undo that wrote the files back before their staged versions: not back yet, yet not unchanged",
         Step::undo, {}, {"a", "u"}, {}, en(core::Text::unfinishedUndoFound()) + "\n\n" +
             en(core::Text::undoNotYetRestored()) + "\n\na\nu",
         "a,u", {"a"}},
        {"a discard done in part that left a copy", Step::discard, {"a"}, {"u"}, {{"a", copy}},
         en(core::Text::unfinishedDiscardFound()) + "\n\na\n\n" + en(core::Text::discardNotDone()) + "\n\nu\n\n" +
             copyLine,
         "a"},
        // The user's version left the tree: its point is named, and `u`
        // brings it back, never the commit.
        {"a discard whose files hold neither the user's version nor HEAD's", Step::discard, {}, {"u"}, {},
         en(core::Text::discardReplacedPartway()) + "\n\nrefs/tarv/snapshots/9-abcdef0\n\na\n\n" +
             en(core::Text::discardNotDone()) + "\n\nu",
         "a", {}, {"a"}},
        // Another program wrote where the undo had not brought the user's
        // version back: the point is named, and `u` brings it back, keeping
        // first what stands, never the commit.
        {"an undo stopped where another program wrote since", Step::undo, {}, {"u"}, {},
         en(core::Text::unfinishedUndoFound()) + "\n\n" + en(core::Text::undoNotYetRestored()) + "\n\nu\n\n" +
             en(core::Text::undoLeftOtherWrites()) + "\n\na\n\n" + en(core::Text::undoStillInRecoveryPoint()) +
             "\n\nrefs/tarv/snapshots/9-abcdef0",
         "a,u", {}, {}, {"a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppStoreHarness h;
        h.fakes.repository->answers.status.branch.objectID = "1";
        core::UnfinishedRestore found;
        found.step = c.step;
        found.reference = "refs/tarv/snapshots/9-abcdef0";
        found.paths = {"a", "u"};
        found.done = c.done;
        found.untouched = c.untouched;
        found.indexPending = c.indexPending;
        found.finished = c.step == Step::discard && c.done.size() == 2;
        found.leftAside = c.leftAside;
        found.replaced = c.replaced;
        found.othersStanding = c.othersStanding;
        h.fakes.repository->answers.unfinishedRestore = found;
        h.send(AppAction::RepositoryChecked{"/r", true});
        // The opening's settling of what an earlier run left goes first in
        // the repository's turn.
        h.runJob("settleLeftovers");
        h.runJob("status");
        h.drain();
        ASSERT_TRUE(h.state().overlay);
        EXPECT_EQ(overlayTitle(h), core::Text::unfinishedRestoreTitle());
        EXPECT_EQ(overlayBody(h), core::Text::raw(c.notice));

        EXPECT_EQ(sendWorkspace(h, WorkspaceAction::Undo{}), (Ids{"undo"}));
        h.runJob("undo");
        h.drain();
        if (c.undone.empty()) {
            EXPECT_NE(h.fakes.repository->calls().back().rfind("restoreSnapshot", 0), 0u);
        } else {
            EXPECT_EQ(h.fakes.repository->calls().back(), "restoreSnapshot /r refs/tarv/snapshots/9-abcdef0 " + c.undone);
        }
        EXPECT_FALSE(ws(h).lastDiscard);
    }
}

// An undo of a commit that the last run stopped before it gave the message
// back: the message goes into an empty commit box (or one the program
// filled itself), never over what the user typed, and the notice says
// which; a report for a repository opened before says nothing.
TEST(UndoTest, AnInterruptedCommitUndoGivesItsMessageBack) {
    struct Case {
        const char* name;
        std::string path;
        std::string typed;
        std::optional<std::string> autoSummary;
        std::string summary;
        std::optional<core::Text> notice;
    };
    const Case cases[] = {
        {"an empty box", "/r", "", std::nullopt, "Second", core::Text::unfinishedCommitUndoFound()},
        {"a summary the program filled in", "/r", "Merge x", "Merge x", "Second",
         core::Text::unfinishedCommitUndoFound()},
        {"a summary the user typed", "/r", "mine", std::nullopt, "mine", core::Text::unfinishedCommitUndoKept()},
        {"another repository", "/other", "", std::nullopt, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withWorkspace();
        state.workspace->summary.setText(c.typed);
        state.workspace->autoSummary = c.autoSummary;
        AppStoreHarness h(std::move(state));
        core::UnfinishedRestore found{core::UnfinishedRestore::Step::commitUndo, "refs/tarv/backups/undone",
                                      {std::string(40, 'a')}, core::CommitMessage{"Second", "With a body."}};
        h.send(AppAction(WorkspaceAction::UnfinishedRestoreFound{c.path, found}));
        EXPECT_EQ(ws(h).summary.text(), c.summary);
        EXPECT_EQ(ws(h).description.text(), c.summary == "Second" ? "With a body." : "");
        EXPECT_EQ(ws(h).lastDiscard, std::nullopt);
        if (c.notice) {
            EXPECT_EQ(overlayBody(h), *c.notice);
        } else {
            EXPECT_FALSE(h.state().overlay);
        }
    }
}

// Confirming a discard whose changes another program took meanwhile says
// that nothing was left to discard, and keeps nothing for undo.
TEST(DiscardTest, NothingLeftToDiscardIsSaidAndKeepsNoUndo) {
    AppStoreHarness h(withFiles({changed("a")}));
    h.fakes.repository->answers.discardReference = "";
    sendWorkspace(h, WorkspaceAction::DiscardConfirmed{{changed("a")}});
    h.runJob("discard");
    h.drain();
    EXPECT_FALSE(ws(h).lastDiscard);
    ASSERT_TRUE(heldToast(ws(h)));
    EXPECT_EQ(heldToast(ws(h))->text, core::Text::toastNothingLeftToDiscard());
    EXPECT_EQ(outcomeJobIds(h), (Ids{"status"}));
}

TEST(AmendTest, BeginsOnlyOnAnUnpushedCommitWithoutAnOperation) {
    struct Case {
        const char* name;
        std::optional<core::RepositoryOperation> operation;
        std::optional<std::string> head;
        std::optional<std::string> upstream;
        std::int64_t ahead;
        std::optional<core::Text> toast;
    };
    const Case cases[] = {
        {"a merge in progress", core::RepositoryOperation::merge, "1", std::nullopt, 0, core::Text::toastNothingToUndo()},
        {"no commit yet", std::nullopt, std::nullopt, std::nullopt, 0, core::Text::toastNothingToUndo()},
        {"already pushed", std::nullopt, "1", "origin/main", 0, core::Text::toastAmendNotAllowed()},
        {"unpushed", std::nullopt, "1", "origin/main", 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withWorkspace();
        auto& workspace = *state.workspace;
        workspace.status.operation = c.operation;
        workspace.status.branch.head = "main";
        workspace.status.branch.objectID = c.head;
        workspace.status.branch.upstream = c.upstream;
        workspace.status.branch.ahead = c.ahead;
        workspace.tab = WorkspaceTab::history;
        AppStoreHarness h(std::move(state));
        h.fakes.repository->answers.headMessage = core::HeadMessage{"c1", core::CommitMessage{"last", "body"}};
        EXPECT_EQ(sendWorkspace(h, WorkspaceAction::BeginAmend{}), c.toast ? Ids{"toast"} : Ids{"amend"});
        settleKeepingToast(h);
        if (c.toast) {
            EXPECT_EQ(h.state().toast->text, *c.toast);
            EXPECT_FALSE(ws(h).isAmending);
            continue;
        }
        EXPECT_TRUE(ws(h).isAmending);
        EXPECT_EQ(ws(h).summary.text(), "last");
        EXPECT_EQ(ws(h).description.text(), "body");
        EXPECT_EQ(ws(h).tab, WorkspaceTab::changes);
        EXPECT_EQ(ws(h).focus, WorkspaceFocus::summary);

        sendWorkspace(h, WorkspaceAction::CancelAmend{});
        EXPECT_FALSE(ws(h).isAmending);
        EXPECT_TRUE(ws(h).summary.isEmpty());
        EXPECT_EQ(ws(h).focus, WorkspaceFocus::files);
    }
}

// While a commit or amend waits or runs, the box is what it commits:
// nothing changes its summary, description, co-authors or amend mode. A
// command that would is turned down with a toast; a message that arrives
// late (HEAD's for an amend, a merge's) is dropped; a write that lands
// meanwhile leaves the box as it was.
TEST(CommitTest, NothingChangesTheBoxOfAWaitingCommit) {
    using WA = WorkspaceAction;
    const core::Text locked = core::Text::messageKeptWhileCommitting();
    struct Case {
        const char* name;
        bool amending;  // the waiting write is an amend, and the box says so
        AppAction action;
        std::optional<core::Text> toast;
        Ids jobs;
    };
    const auto command = [](AppCommand c) { return AppAction(AppAction::Command{c}); };
    const std::string undone = core::Text::toastUndoneCommitDraftKept().render(core::Language::en);
    const Case cases[] = {
        {"the palette's amend", false, command(AppCommand::amendCommit), locked, {"toast"}},
        {"amend", false, AppAction(WA::BeginAmend{}), locked, {"toast"}},
        {"the palette's cancel-amend", true, command(AppCommand::cancelAmend), locked, {"toast"}},
        {"cancel amend", true, AppAction(WA::CancelAmend{}), locked, {"toast"}},
        {"a co-author", false, command(AppCommand::addCoAuthor), locked, {"toast"}},
        {"clearing the co-authors", false, command(AppCommand::clearCoAuthors), locked, {"toast"}},
        {"HEAD's message for an amend asked before", false, AppAction(WA::AmendMessageLoaded{{"last", "body"}}),
         std::nullopt, {}},
        {"a merge's message", false, AppAction(WA::MergeMessageLoaded{"Merge branch 'y'\n\nwhy"}), std::nullopt, {}},
        {"an undone commit", false, AppAction(WA::UndoneCommit{{"undone", "why"}, "abcdef123"}),
         core::Text::raw(undone + " \u00B7 abcdef1 undone"), {"status"}},
        {"an aborted operation", false, AppAction(WA::OperationAborted{}), core::Text::toastOperationAbortedKept(),
         {"status"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withFiles({changed("a")});
        auto& workspace = *state.workspace;
        workspace.status.branch.head = "main";
        workspace.status.branch.objectID = "111";
        // What the program filled in itself: a free box would take another.
        workspace.summary.setText("Merge branch 'x'");
        workspace.autoSummary = "Merge branch 'x'";
        workspace.coAuthors = {core::CoAuthor{"Ann", "ann@example.com"}};
        workspace.isAmending = c.amending;
        workspace.isCommitting = true;
        workspace.committingAmend = c.amending;
        const WorkspaceState before = workspace;
        AppStoreHarness h(std::move(state));
        h.send(c.action);
        EXPECT_EQ(outcomeJobIds(h), c.jobs);
        // A write's outcome waits for the status it reads to show its toast.
        const auto& told = heldToast(ws(h)) ? heldToast(ws(h)) : h.state().toast;
        EXPECT_EQ(told ? std::optional(told->text) : std::nullopt, c.toast);
        EXPECT_FALSE(h.state().overlay);
        EXPECT_EQ(ws(h).summary, before.summary);
        EXPECT_EQ(ws(h).description, before.description);
        EXPECT_EQ(ws(h).coAuthors, before.coAuthors);
        EXPECT_EQ(ws(h).isAmending, c.amending);
        EXPECT_TRUE(ws(h).isCommitting);
    }
}

TEST(IgnoreTest, NamesTheFileAndWhetherItWasTracked) {
    struct Case {
        const char* name;
        core::FileChange file;
        core::Text toast;
    };
    const Case cases[] = {
        {"untracked", changed("build/out.log", core::ChangeKind::untracked), core::Text::toastIgnored("out.log")},
        {"tracked", changed("notes.txt"), core::Text::toastIgnoredUntracked("notes.txt")},
        {"a folder", changed("cache/", core::ChangeKind::untracked), core::Text::toastIgnored("cache")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppStoreHarness h(withWorkspace());
        EXPECT_EQ(sendWorkspace(h, WorkspaceAction::Ignore{c.file}), (Ids{"ignore"}));
        h.runJob("ignore");
        h.drain();
        EXPECT_EQ(heldToast(ws(h))->text, c.toast);
        EXPECT_EQ(outcomeJobIds(h), (Ids{"status"}));
    }
    AppStoreHarness h(withWorkspace());
    h.fakes.repository->fail("ignore", core::GitError::invalidArgument("no"));
    sendWorkspace(h, WorkspaceAction::Ignore{changed("x")});
    h.settle();
    EXPECT_EQ(overlayBody(h), core::Text::raw("no"));
}

// Opening settles what an earlier run left, as a write in the
// repository's turn; a commit it completed reloads the changes (read before
// it finished), the history and the branches, and says so.
TEST(CommitTest, ACommitCompletedAtOpeningReloadsAndSaysSo) {
    for (const bool completed : {false, true}) {
        SCOPED_TRACE(completed);
        AppStoreHarness h;
        h.fakes.repository->answers.interruptedCommitFinished = completed;
        h.send(AppAction::RepositoryChecked{"/r", true});
        ASSERT_TRUE(h.runJob("status"));
        h.settle({"credentials", "watcher", "autofetch", "toast", "settleLeftovers"});
        const auto before = h.log().reductions.size();
        ASSERT_TRUE(h.runJob("settleLeftovers"));
        h.drain();
        EXPECT_EQ(h.fakes.repository->calls("settleLeftovers"), Ids{"settleLeftovers /r"});
        // Then what processes left running hold back is waited for.
        EXPECT_EQ(outcomeJobIds(h), Ids{"leftoversRelease"});
        if (completed) {
            ASSERT_EQ(h.log().reductions.size(), before + 2);
            EXPECT_EQ(h.log().reductions[before].jobIds, (Ids{"status"}));
            ASSERT_TRUE(heldToast(ws(h)).has_value());
            EXPECT_EQ(heldToast(ws(h))->text, core::Text::toastInterruptedCommitFinished());
        } else {
            EXPECT_EQ(h.log().reductions.size(), before + 1);
            EXPECT_FALSE(h.state().toast.has_value());
        }
    }
}

// A commit an earlier run left that the opening could not complete is
// said with what holds it, for as long as a process holds it (until the
// wait for its holders ends); one whose settling failed, once, as an error;
// another user's, once, as an error naming that user.
TEST(CommitTest, ACommitLeftUnsettledAtOpeningIsSaid) {
    struct Case {
        const char* name;
        core::SettledLeftovers::Unsettled unsettled;
        bool held;
    };
    const Case cases[] = {
        {"held by a process", {{{12, "git gc --auto"}}, "", true}, true},
        {"its settling failed", {{}, "fatal: cannot lock ref", false}, false},
        {"another user's", {{}, "'.git/x' pertenece a otro usuario (uid 54321)", true, "", 54321}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppStoreHarness h;
        h.fakes.repository->answers.unsettledCommits = {c.unsettled};
        h.send(AppAction::RepositoryChecked{"/r", true});
        ASSERT_TRUE(h.runJob("status"));
        h.settle({"credentials", "watcher", "writeTurn", "autofetch", "toast", "settleLeftovers"});
        ASSERT_TRUE(h.runJob("settleLeftovers"));
        h.drain();
        const core::Text said =
            core::Text::unsettledCommit(c.unsettled.holders, c.unsettled.failure, c.unsettled.indexLocked, "",
                                        c.unsettled.otherUser);
        if (c.held) {
            EXPECT_EQ(h.state().workspace->heldNotice, said);
            EXPECT_FALSE(h.state().toast.has_value());
            h.send(WorkspaceAction::LeftoversReleased{"/r"});
            EXPECT_EQ(h.state().workspace->heldNotice, std::nullopt) << "said until its holders end";
        } else {
            EXPECT_EQ(h.state().workspace->heldNotice, std::nullopt);
            ASSERT_TRUE(h.state().toast.has_value());
            EXPECT_EQ(h.state().toast->text, said);
            EXPECT_TRUE(h.state().toast->isError);
        }
    }
}

// Every settling ends with a wait for what processes left running hold back
// (job "leftoversRelease"). When the wait says something was held, the
// settling runs again once the holders have ended, and says what it
// completed; when nothing was, nothing more happens. A commit refused
// (held back by such a process, say) waits the same way.
TEST(CommitTest, LeftoversHeldBackAreSettledOnceTheirHoldersEnd) {
    struct Case {
        const char* name;
        bool held;
        std::size_t settlings;
        std::optional<core::Text> toast;
    };
    const Case cases[] = {
        {"held, then completed", true, 2, core::Text::toastInterruptedCommitFinished()},
        {"nothing held", false, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppStoreHarness h;
        h.fakes.repository->answers.unsettledCommits = {{{{12, "git gc --auto"}}, "", true}};
        h.fakes.repository->answers.leftoversReleased = c.held;
        h.send(AppAction::RepositoryChecked{"/r", true});
        ASSERT_TRUE(h.runJob("status"));
        h.settle({"credentials", "watcher", "autofetch", "toast", "settleLeftovers", "leftoversRelease"});
        ASSERT_TRUE(h.runJob("settleLeftovers"));
        h.drain();
        EXPECT_EQ(outcomeJobIds(h), Ids{"leftoversRelease"});

        h.fakes.repository->answers.unsettledCommits = {};
        h.fakes.repository->answers.interruptedCommitFinished = true;
        ASSERT_TRUE(h.runJob("leftoversRelease"));
        h.drain();
        h.runJob("settleLeftovers");
        h.drain();
        EXPECT_EQ(h.fakes.repository->calls("awaitLeftoversRelease"), Ids{"awaitLeftoversRelease /r"});
        EXPECT_EQ(h.fakes.repository->calls("settleLeftovers").size(), c.settlings);
        const auto& held = heldToast(ws(h));
        EXPECT_EQ(held ? std::optional(held->text) : std::nullopt, c.toast);
        // Said in the band while held, gone once the wait ended.
        EXPECT_EQ(h.state().workspace->heldNotice, std::nullopt);
    }

    AppState state = withWorkspace();
    AppStoreHarness h(std::move(state));
    const Ids afterRefusal = sendWorkspace(h, WorkspaceAction::CommitFailed{core::Text::raw("held"), "/r"});
    EXPECT_EQ(std::ranges::count(afterRefusal, "leftoversRelease"), 1);
    const WorkspaceAction elsewhere[] = {WorkspaceAction::LeftoversSettled{"/other"},
                                         WorkspaceAction::LeftoversReleased{"/other"}};
    for (const auto& action : elsewhere) EXPECT_EQ(sendWorkspace(h, action), Ids{});
}

// A repository opened since is not reloaded for the first one's commit.
TEST(CommitTest, ACommitCompletedInARepositoryLeftSinceChangesNothing) {
    AppStoreHarness h;
    h.fakes.repository->answers.interruptedCommitFinished = true;
    h.send(AppAction::RepositoryChecked{"/a", true});
    h.send(AppAction::RepositoryChecked{"/b", true});
    ASSERT_TRUE(h.runJob("status"));
    h.settle({"credentials", "watcher", "autofetch", "toast", "settleLeftovers"});
    h.executor().runJob(h.jobsWithID("settleLeftovers")[0]);
    h.drain();
    EXPECT_EQ(outcomeJobIds(h), Ids{});
    EXPECT_FALSE(h.state().toast.has_value());
}

}  // namespace
}  // namespace tarv::features
