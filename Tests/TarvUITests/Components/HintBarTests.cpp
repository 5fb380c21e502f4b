#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TarvCore/Rules/KeyChordParser.hpp"
#include "TarvUI/Components/HintBar.hpp"
#include "TarvUITests/FrameFixtures.hpp"
#include "TarvUITests/WorkspaceFixtures.hpp"

namespace tarv::ui {
namespace {

using features::AppAction;
using features::AppState;
using terminal::Size;

UIFrame drawHints(const AppState& state, std::int64_t width, const Keymap& keymap = Keymap::standard(),
                  core::Language language = core::Language::en) {
    UIFrame frame = fixtures::frame(Size{width, 14}, 0, 0, keymap);
    frame.language = language;
    const auto layout = WorkspaceLayout::make(Size{width, 14}, features::WorkspaceTab::changes,
                                              features::WorkspaceFocus::files);
    HintBar::draw(frame, state, layout);
    HintBar::drawToast(frame, state, layout);
    return frame;
}

AppState threeFiles() {
    return fixtures::stateWith({fixtures::file("a"), fixtures::file("b"), fixtures::file("c")});
}

TEST(HintBar, CommandsAndHelpStayToTheLast) {
    // "main · 3 changes" is 16 columns: hints may end before column
    // width - 19. The hints after the first that does not fit are left out
    // (a later, shorter one is not tried), but "⌃P commands" and "? help"
    // keep their place at the end as long as they fit alone.
    const struct {
        std::int64_t width;
        core::Language language;
        std::string row;
    } cases[] = {
        {86, core::Language::en, " Tab pane · Space include · c message · ⌃P commands · ? help         main · 3 changes "},
        {90, core::Language::en, " Tab pane · Space include · c message · s sync · ⌃P commands · ? help    main · 3 changes "},
        {99, core::Language::en, " Tab pane · Space include · c message · s sync · / filter · ⌃P commands · ? help  main · 3 changes "},
        {80, core::Language::en, " Tab pane · Space include · c message · ⌃P commands · ? help   main · 3 changes "},
        {80, core::Language::es, " Tab panel · Space incluir · ⌃P comandos · ? ayuda             main · 3 cambios "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fixtures::row(drawHints(threeFiles(), c.width, Keymap::standard(), c.language), 13), c.row);
    }

    const UIFrame frame = drawHints(threeFiles(), 80);
    const ThemeStyles& s = frame.styles;
    EXPECT_EQ(fixtures::cell(frame, 0, 13).style, s.toolbar);
    EXPECT_EQ(fixtures::cell(frame, 1, 13).style, s.hintKey);
    EXPECT_EQ(fixtures::cell(frame, 5, 13).style, s.hintText);
    EXPECT_EQ(fixtures::cell(frame, 10, 13).style, s.hintText);
    EXPECT_EQ(fixtures::cell(frame, 78, 13).style, s.hintKey);
    EXPECT_EQ(fixtures::cell(frame, 79, 13).style, s.toolbar);
}

// While a write waits, "Esc stop waiting" goes before the focus's own hints
// when there is room for all of them, and gives way first when there is
// not: it never takes the place of one of them.
TEST(HintBar, TheStopWaitingHintGoesFirstAndNeverDisplacesTheFocussHints) {
    AppState waiting = threeFiles();
    waiting.workspace->writeTurnHolders = std::vector<core::MarkHolder>{};
    const std::string own = "Tab panel \u00b7 Space incluir \u00b7 c mensaje \u00b7 s sync \u00b7 / filtrar \u00b7 "
                            "\u2303P comandos \u00b7 ? ayuda";
    const struct {
        std::int64_t width;
        std::string start;
    } cases[] = {
        {110, " " + own + " "},
        {130, " Esc dejar de esperar \u00b7 " + own + " "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const std::string row = fixtures::row(drawHints(waiting, c.width, Keymap::standard(), core::Language::es), 13);
        EXPECT_TRUE(row.starts_with(c.start)) << row;
    }
}

TEST(HintBar, StatusWidthTwentyLeavesColumnsUpTo56) {
    // "c message" ends after column 56 once the two kept hints are counted.
    AppState state = threeFiles();
    state.workspace->status.branch.head = "feature1";  // "feature1 · 3 changes": 20 columns
    const std::string row = fixtures::row(drawHints(state, 80), 13);
    EXPECT_EQ(row, " Tab pane · Space include · ⌃P commands · ? help           feature1 · 3 changes ");
}

TEST(HintBar, WithoutAWorkspaceTheHintsRunToTheEnd) {
    EXPECT_EQ(fixtures::row(drawHints(AppState{}, 33), 13), " ⌃R repos · ⌃P commands · q quit ");
    EXPECT_EQ(fixtures::row(drawHints(AppState{}, 32), 13), " ⌃R repos · ⌃P commands         ");
}

TEST(HintBar, AheadAndBehindCounts) {
    const struct {
        std::int64_t ahead;
        std::int64_t behind;
        std::string status;
    } cases[] = {{2, 1, "main ↑2 ↓1 "}, {0, 0, "main "}, {0, 12, "main ↓12 "}, {3, 0, "main ↑3 "}};
    for (const auto& c : cases) {
        AppState state = fixtures::stateWith();
        state.workspace->status.branch.ahead = c.ahead;
        state.workspace->status.branch.behind = c.behind;
        const std::string row = fixtures::row(drawHints(state, 100), 13);
        EXPECT_EQ(row.substr(row.size() - c.status.size()), c.status);
    }
}

// A write that has run for a while is named on the right with the spinner,
// in place of the branch and its counts; the hints make room for it.
TEST(HintBar, ARunningWriteIsNamedWithTheSpinnerAt80Columns) {
    const struct {
        core::Language language;
        core::Text name;
        std::string row;
    } cases[] = {
        {core::Language::en, core::Text::writeRunningDiscard(),
         " Tab pane · Space include · ⌃P commands · ? help          ⠋ Discarding changes… "},
        {core::Language::es, core::Text::writeRunningDiscard(),
         " Tab panel · Space incluir · ⌃P comandos · ? ayuda       ⠋ Descartando cambios… "},
        {core::Language::en, core::Text::writeRunningOther(),
         " Tab pane · ⌃P commands · ? help            ⠋ Git is writing to the repository… "},
        {core::Language::es, core::Text::writeRunningOther(),
         " Tab panel · ⌃P comandos · ? ayuda    ⠋ Git está escribiendo en el repositorio… "},
    };
    for (const auto& c : cases) {
        AppState state = threeFiles();
        state.workspace->runningWrites = {features::RunningWrite{1, c.name, true}};
        EXPECT_EQ(fixtures::row(drawHints(state, 80, Keymap::standard(), c.language), 13), c.row);
    }
    // Before it is named, the status shows as ever.
    AppState quick = threeFiles();
    quick.workspace->runningWrites = {features::RunningWrite{1, core::Text::writeRunningDiscard(), false}};
    EXPECT_TRUE(fixtures::row(drawHints(quick, 80), 13).ends_with(" main · 3 changes "));
}

// A write that runs is newer than any toast: its name stays at the right
// while a toast is up (an undo's from the key on, beside the discard's
// toast), and the toast takes the rest of the row, at least half of it; a
// click on the name does not dismiss the toast.
TEST(HintBar, ARunningWriteStaysNamedBesideAToast) {
    const std::string en = " Changes discarded \u00b7 u to undo";
    const std::string es = " Cambios descartados \u00b7 u para deshacer";
    const std::string enName = " \u280b Bringing back the discarded changes\u2026 ";
    const std::string esName = " \u280b Recuperando los cambios descartados\u2026 ";
    const struct {
        std::int64_t width;
        core::Language language;
        std::string row;
    } cases[] = {
        {80, core::Language::en, en + std::string(10, ' ') + enName},
        {80, core::Language::es, es + std::string(2, ' ') + esName},
        {120, core::Language::en, en + std::string(50, ' ') + enName},
        {120, core::Language::es, es + std::string(42, ' ') + esName},
        {50, core::Language::en, " Changes discarded \u00b7 u \u2026  \u280b Bringing back the di\u2026 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        AppState state = threeFiles();
        state.toast = features::Toast{7, core::Text::toastDiscarded(), false};
        state.workspace->runningWrites = {features::RunningWrite{1, core::Text::writeRunningRestore(), true}};
        const UIFrame frame = drawHints(state, c.width, Keymap::standard(), c.language);
        EXPECT_EQ(fixtures::row(frame, 13), c.row);
        EXPECT_EQ(fixtures::cell(frame, 0, 13).style, frame.styles.toast);
        EXPECT_EQ(fixtures::cell(frame, c.width - 3, 13).style, frame.styles.hintKey);
        EXPECT_EQ(fixtures::hit(frame, 1, 13), HitRegion::pressing({AppAction::DismissToast{7}}));
        EXPECT_FALSE(fixtures::hit(frame, c.width - 3, 13));
    }
}

TEST(HintBar, UnboundCommandsLeaveTheirHintOut) {
    const Keymap keymap(Keymap::Overrides{{core::AppCommand::focusSummary, {}}});
    EXPECT_EQ(fixtures::row(drawHints(threeFiles(), 80, keymap), 13),
              " Tab pane · Space include · s sync · ⌃P commands · ? help      main · 3 changes ");
}

TEST(HintBar, ToastCoversTheRowAndDismissesOnClick) {
    const struct {
        core::Text text;
        bool isError;
        std::string row;
    } cases[] = {
        {core::Text::raw("Committed"), false, " Committed                    "},
        {core::Text::raw("\n\nfirst line\nsecond"), true, " first line                   "},
        {core::Text::raw("a toast text that is far too long for the row"), false, " a toast text that is far to… "},
        {core::Text::raw("\n"), false, "                              "},
        // A branch that only looks like "main" does not read as it.
        {core::Text::toastBranchSwitched("ma\xE2\x80\x8Bin"), false, " Now on ma\\u200Bin            "},
    };
    for (const auto& c : cases) {
        AppState state = threeFiles();
        state.toast = features::Toast{7, c.text, c.isError};
        const UIFrame frame = drawHints(state, 30);
        EXPECT_EQ(fixtures::row(frame, 13), c.row);
        const auto& style = c.isError ? frame.styles.toastError : frame.styles.toast;
        EXPECT_EQ(fixtures::cell(frame, 0, 13).style, style);
        EXPECT_EQ(fixtures::cell(frame, 29, 13).style, style);
        for (std::int64_t x : {0, 15, 29}) {
            EXPECT_EQ(fixtures::hit(frame, x, 13), HitRegion::pressing({AppAction::DismissToast{7}}));
        }
    }
    EXPECT_TRUE(drawHints(threeFiles(), 30).hits.regions().empty());
}

// The toast after undoing a commit while a draft is in the box says where the
// commit's message went: the whole ref and the commit's short id show in a
// hint row of 80 columns, and the commit's summary too in one of 120.
TEST(HintBar, TheUndoneCommitsToastShowsWhereItsMessageIsKept) {
    const struct {
        std::int64_t width;
        core::Language language;
        std::string row;
    } cases[] = {
        {80, core::Language::en,
         " Commit undone; draft kept, message in refs/tarv/backups/undone · 1234567 Pars… "},
        {120, core::Language::en,
         " Commit undone; draft kept, message in refs/tarv/backups/undone · 1234567 Parse quoted names" +
             std::string(28, ' ')},
        {80, core::Language::es,
         " Commit deshecho; borrador sigue; mensaje: refs/tarv/backups/undone · 1234567 … "},
        {120, core::Language::es,
         " Commit deshecho; borrador sigue; mensaje: refs/tarv/backups/undone · 1234567 Parse quoted names" +
             std::string(24, ' ')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        AppState state = threeFiles();
        // As the undo composes it: what happened, then the commit taken back.
        const std::string said = core::Text::toastUndoneCommitDraftKept().render(c.language);
        state.toast = features::Toast{1, core::Text::raw(said + " \u00B7 1234567 Parse quoted names"), false};
        EXPECT_EQ(fixtures::row(drawHints(state, c.width, Keymap::standard(), c.language), 13), c.row);
    }
}

// The toasts that say where uncommitted changes were kept show the whole
// ref in a hint row of 80 columns, in either language.
TEST(HintBar, TheKeptChangesToastsShowTheirRefAt80Columns) {
    const struct {
        core::Text text;
        core::Language language;
        std::string said;
    } cases[] = {
        {core::Text::toastOperationAbortedKept(), core::Language::en,
         "Operation aborted (uncommitted changes kept first in refs/tarv/snapshots)"},
        {core::Text::toastOperationAbortedKept(), core::Language::es,
         "Operación abortada (cambios sin confirmar guardados en refs/tarv/snapshots)"},
        {core::Text::toastEmptyCommitSkipped(), core::Language::en,
         "Done, empty commit skipped (uncommitted changes kept in refs/tarv/snapshots)"},
        {core::Text::toastEmptyCommitSkipped(), core::Language::es,
         "Hecho, commit vacío omitido (cambios sin confirmar en refs/tarv/snapshots)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        AppState state = threeFiles();
        state.toast = features::Toast{1, c.text, false};
        const std::string row = fixtures::row(drawHints(state, 80, Keymap::standard(), c.language), 13);
        EXPECT_EQ(row.rfind(" " + c.said + " ", 0), 0u) << row;
        EXPECT_EQ(row.find_first_not_of(' ', 1 + c.said.size()), std::string::npos) << row;
    }
}

// What the file manager could not do and what an earlier run left half-done
// are said whole in a hint row of 80 columns, in either language; a failed
// finishing says what happens next before git's or the system's reason,
// whose words show; another user's says who finishes it.
TEST(HintBar, LeftoverAndFileManagerToastsAt80Columns) {
    const core::Text unfinished =
        core::Text::unsettledCommit({}, "no se pudo poner el índice nuevo en '.git/index' (Permission denied)", true,
                                    "the new index could not be put in place at '.git/index' (Permission denied)");
    const core::Text others = core::Text::unsettledCommit(
        {}, "'.git/tarv-commit-index-00112233445566cc-owner' pertenece a otro usuario (uid 54321)", true,
        "'.git/tarv-commit-index-00112233445566cc-owner' belongs to another user (uid 54321)", 54321);
    const struct {
        core::Text text;
        core::Language language;
        std::string row;
    } cases[] = {
        {core::Text::revealNoDesktop(), core::Language::en,
         " No graphical session to open a file manager in                                 "},
        {core::Text::revealNoDesktop(), core::Language::es,
         " No hay sesión gráfica donde abrir un gestor de archivos                        "},
        {core::Text::revealNoOpener(), core::Language::en,
         " xdg-open was not found to open the file manager                                "},
        {core::Text::revealNoOpener(), core::Language::es,
         " No se encontró xdg-open para abrir el gestor de archivos                       "},
        {core::Text::clearedCommitRecord(".git/tarv-commit-index-0123456789abcdef-record"), core::Language::en,
         " An earlier half-done commit was cleared: check History and what is staged      "},
        {core::Text::clearedCommitRecord(".git/tarv-commit-index-0123456789abcdef-record"), core::Language::es,
         " Se limpió un commit anterior a medias: revisa el historial y lo preparado      "},
        {unfinished, core::Language::en,
         " Half-done commit not finished, retried later · the new index could not be put… "},
        {unfinished, core::Language::es,
         " Commit a medias sin acabar, se reintentará · no se pudo poner el índice nuevo… "},
        {others, core::Language::en,
         " Half-done commit of uid 54321: finished when they open the repository in Tarv  "},
        {others, core::Language::es,
         " Commit a medias del uid 54321: se acaba cuando abra el repositorio en Tarv     "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        AppState state = threeFiles();
        state.toast = features::Toast{1, c.text, true};
        EXPECT_EQ(fixtures::row(drawHints(state, 80, Keymap::standard(), c.language), 13), c.row);
    }
}

// Every text the program shows as a toast says its point within one row of
// 80 columns, in both languages, with its data at a real size (a process
// number of six digits, a long folder, names as long as people give them).
// Only a name, a summary or an address the text ends with may be cut, after
// the whole point (`cut`: those last words); a notice whose path or reason
// must be read whole is a message dialog instead (the list of repositories
// not saved or kept aside, a server's address that cannot be shown).
TEST(HintBar, EveryToastSaysItsPointAt80Columns) {
    using core::Text;
    const std::string folder = "/home/alexandra-maria/projects/customer-portal/services/authentication-gateway";
    const std::string branch = "feature/payment-retries";
    const std::string summary = "Retry declined payments once before telling the customer";
    const struct Row {
        Text text;
        std::string cut = {};
    } rows[] = {
        // Changes and commits.
        {Text::copied()},
        {Text::lineSelectionDropped()},
        {Text::resolveConflictsFirst()},
        {Text::toastNothingLeftToDiscard()},
        {Text::toastDiscarded()},
        {Text::toastDiscardedSubmodulesKept()},
        {Text::toastUndoWaits()},
        {Text::toastNothingToUndo()},
        {Text::toastUndoNotAllowed()},
        {Text::toastAmendNotAllowed()},
        {Text::toastRestored()},
        {Text::toastUndoneCommit()},
        {Text::toastUndoneCommitDraftKept()},
        {Text::toastIgnored(folder + "/build/reports/coverage/summary.json"),
         folder + "/build/reports/coverage/summary.json"},
        {Text::toastIgnoredUntracked(folder + "/build/reports/coverage/summary.json"),
         folder + "/build/reports/coverage/summary.json"},
        {Text::toastConflictResolved()},
        {Text::toastCommitted(summary), summary},
        {Text::toastAmended(summary), summary},
        {Text::toastInterruptedCommitFinished()},
        {Text::messageKeptWhileCommitting()},
        {Text::clearedCommitRecord(folder + "/.git/tarv-commit-index-0123456789abcdef-record")},
        {Text::unsettledCommit({}, "", true, "", 123456)},
        {Text::unsettledCommit({}, "", true, "", 123456, "alexandra")},
        {Text::writesGivenUp({core::WriteKind::commit}, std::nullopt)},
        {Text::writesGivenUp({core::WriteKind::commit, core::WriteKind::discard, core::WriteKind::stash},
                             std::nullopt)},
        {Text::writesGivenUp({core::WriteKind::commit, core::WriteKind::discard}, "authentication-gateway"),
         "authentication-gateway"},
        {Text::openInEditorUnavailable()},
        {Text::externalEditorFailed()},
        {Text::clipboardToolMissing()},
        {Text::openInEditorNoDesktop()},
        {Text::openInEditorNoOpener()},
        {Text::revealNoDesktop()},
        {Text::revealNoOpener()},
        {Text::keymapNotice(1)},
        {Text::keymapNotice(123456)},
        // Branches, history and tags.
        {Text::toastCannotDeleteCurrentBranch()},
        {Text::toastBranchSwitched(branch), branch},
        {Text::toastSwitchedKeepingDetached()},
        {Text::toastBranchCreated(branch)},
        {Text::toastBranchRenamed(branch), branch},
        {Text::toastBranchDeleted(branch)},
        {Text::toastBranchDeleted(branch, "refs/tarv/backups/deleted/" + branch + "-1")},
        {Text::toastPullRequestCheckedOut(branch), branch},
        {Text::toastMerged(branch), branch},
        {Text::toastMergeUpToDate()},
        {Text::toastRebased(branch)},
        {Text::toastReset(core::ResetMode::soft, "1234567")},
        {Text::toastReset(core::ResetMode::mixed, "1234567")},
        {Text::toastSquashed()},
        {Text::toastReordered()},
        {Text::toastReverted()},
        {Text::toastCherryPicked()},
        {Text::toastOperationCompleted()},
        {Text::toastOperationAborted()},
        {Text::toastOperationAbortedKept()},
        {Text::toastEmptyCommitSkipped()},
        {Text::tagCommitNotLoaded()},
        {Text::toastTagCreated("v12.4.0-rc.1")},
        {Text::toastTagDeleted("v12.4.0-rc.1")},
        // Stashes.
        {Text::nothingToStash()},
        {Text::toastStashed()},
        {Text::toastStashRestored()},
        {Text::toastStashDropped()},
        // Sync, the remote and the session.
        {Text::toastFetched()},
        {Text::toastPulled()},
        {Text::toastPushed()},
        {Text::toastPublished(branch)},
        {Text::toastPublishBranchFirst()},
        {Text::toastPublishedRepository("alexandra-maria/authentication-gateway"),
         "alexandra-maria/authentication-gateway"},
        {Text::syncNoBranch()},
        {Text::syncNoBranchDuringOperation()},
        {Text::toastSyncCancelled()},
        {Text::toastRemoteChanged("git@github.com:alexandra-maria/authentication-gateway.git"),
         "git@github.com:alexandra-maria/authentication-gateway.git"},
        {Text::toastSignedIn("alexandra-maria"), "alexandra-maria"},
        {Text::toastSignedOut()},
        {Text::toastSessionExpired()},
        // Repositories and worktrees.
        {Text::repositoryListUnread()},
        {Text::toastRepositoriesMissing({"authentication-gateway"}), "authentication-gateway"},
        {Text::toastRepositoriesMissing({folder}), folder},
        {Text::toastRepositoriesMissing({"authentication-gateway", "customer-portal", "billing"}),
         "authentication-gateway, customer-portal, billing"},
        {Text::toastWorktreeCreated(folder + "-hotfix"), folder + "-hotfix"},
        {Text::toastWorktreeRemoved(folder + "-hotfix"), folder + "-hotfix"},
        {Text::worktreeFolderGone()},
        {Text::worktreeFolderGoneLocked()},
        {Text::worktreeCannotRemove()},
    };
    for (const Row& row : rows) {
        for (const core::Language language : {core::Language::en, core::Language::es}) {
            const std::string said = row.text.render(language);
            SCOPED_TRACE(said);
            if (!said.ends_with(row.cut)) {
                ADD_FAILURE() << "the words that may be cut do not end the text";
                continue;
            }
            const std::string point = said.substr(0, said.size() - row.cut.size());
            AppState state = threeFiles();
            state.toast = features::Toast{1, row.text, false};
            const std::string shown = fixtures::row(drawHints(state, 80, Keymap::standard(), language), 13);
            EXPECT_EQ(shown.rfind(" " + point, 0), 0u) << "the point is cut:\n" << shown;
            // The words cut, if any, are the last ones, and they start.
            if (!row.cut.empty()) {
                EXPECT_EQ(shown.rfind(" " + point + row.cut.front(), 0), 0u) << shown;
            }
        }
    }
}

}  // namespace
}  // namespace tarv::ui
