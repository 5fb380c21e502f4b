/*
 * Exercises the dialog renderers by drawing each one into a fixture frame at a fixed screen size
 * and reading back rows, cells, the cursor, the overlay box and the actions a click yields. Tests
 * cover the discard, message, delete-branch, new-branch, add-repository, context-menu and
 * credential dialogs, plus the text bound applied before wrapping. Each test builds a fresh frame,
 * sets the language when both English and Spanish are checked, calls one DialogViews entry point,
 * and then checks the result through the fixture helpers. Golden tests compare whole rows, so any
 * change to spacing, borders or wording must be mirrored in the expected strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TarvCore/Models/RegistryFailure.hpp"
#include "TarvCore/Rules/CredentialPromptParser.hpp"
#include "TarvFeatures/Overlay/CoAuthorPromptState.hpp"
#include "TarvFeatures/Overlay/ContextMenuState.hpp"
#include "TarvFeatures/Overlay/CredentialPromptState.hpp"
#include "TarvFeatures/Overlay/DeleteBranchState.hpp"
#include "TarvFeatures/Overlay/NewBranchState.hpp"
#include "TarvFeatures/Overlay/PathPromptState.hpp"
#include "TarvTerminal/Text/DisplayWidth.hpp"
#include "TarvUI/Components/DialogFrame.hpp"
#include "TarvUI/Components/DialogViews.hpp"
#include "TarvUITests/Overlays/OverlayFixtures.hpp"

namespace tarv::ui {
namespace {

using core::AppCommand;
using core::CredentialPrompt;
using core::FailureFix;
using features::AppAction;
using features::OverlayAction;
using terminal::Point;
using terminal::Rect;
using terminal::Size;
using namespace fixtures;

// Builds `count` changes named src/file0.c, src/file1.c and so on; a count of zero or less gives
// an empty list.
std::vector<core::FileChange> files(int count) {
    std::vector<core::FileChange> out;
    for (int i = 0; i < count; ++i) out.push_back(core::FileChange{.path = "src/file" + std::to_string(i) + ".c"});
    return out;
}

// At 60 columns the box spans columns 1 to 58. With five files only four bullets fit, and the
// fifth is counted in the "… +1" row.
TEST(DialogViewsTests, DiscardGolden) {
    UIFrame frame = fixtures::frame(Size{60, 20});
    DialogViews::confirmDiscard(frame, files(5));
    EXPECT_ROWS(frame, 2, {
        "                                                            ",
        " ╭─ Discard changes? ─────────────────────────────────────╮ ",
        " │                                                        │ ",
        " │ 5 files. A recoverable copy is saved; press u to undo. │ ",
        " │                                                        │ ",
        " │ • src/file0.c                                          │ ",
        " │ • src/file1.c                                          │ ",
        " │ • src/file2.c                                          │ ",
        " │ • src/file3.c                                          │ ",
        " │ … +1                                                   │ ",
        " │                                                        │ ",
        " │                                                        │ ",
        " │                                                        │ ",
        " │   Discard ⏎      Cancel Esc                            │ ",
        " ╰────────────────────────────────────────────────────────╯ ",
        "                                                            ",
    });
}

// Two files whose names differ only by a line break must not read alike in
// the list of what is about to go.
TEST(DialogViewsTests, DiscardShowsControlCharactersOfNames) {
    UIFrame frame = fixtures::frame(Size{60, 20});
    DialogViews::confirmDiscard(frame, {core::FileChange{.path = "a\nb.txt"}, core::FileChange{.path = "ab.txt"},
                                        core::FileChange{.path = "tab\there"}});
    EXPECT_ROWS(frame, 7, {
        " │ • a\\u000Ab.txt                                         │ ",
        " │ • ab.txt                                               │ ",
        " │ • tab\\u0009here                                        │ ",
    });
}

// Worked heights at 80 columns: no files gives 10 rows, and four files give 14. Five files also
// give 14, because the list stops at four bullets and adds the overflow row. The width stays 64 in
// every case.
TEST(DialogViewsTests, DiscardHeightAndOverflowFollowTheFileCount) {
    struct Case {
        int count;
        std::int64_t height;
        bool overflow;
    };
    // Each case is checked on a new frame so that drawing from one case cannot leak into the next.
    for (const auto& c : {Case{0, 10, false}, Case{4, 14, false}, Case{5, 14, true}}) {
        UIFrame frame = fixtures::frame(Size{80, 30});
        DialogViews::confirmDiscard(frame, files(c.count));
        const Rect box = overlayBox(frame);
        EXPECT_EQ(box.size.height, c.height) << c.count;
        EXPECT_EQ(box.size.width, 64) << c.count;
        bool sawOverflow = false;
        int bullets = 0;
        // Scans every row of the box, borders included, counting file bullets and looking for the
        // overflow marker.
        for (std::int64_t y = box.minY(); y < box.maxY(); ++y) {
            const std::string text = row(frame, y);
            sawOverflow = sawOverflow || text.find("… +1") != std::string::npos;
            bullets += text.find("• src/") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(sawOverflow, c.overflow) << c.count;
        // No more than four bullets are ever drawn, whatever the count.
        EXPECT_EQ(bullets, std::min(c.count, 4)) << c.count;
    }
}

// maxX is one past the right border, so a press there falls outside the box and dismisses. The
// top-left border cell and a body cell are inside the box, so those presses return no action.
TEST(DialogViewsTests, AClickOutsideTheBoxDismissesAndInsideOffTheButtonsDoesNothing) {
    UIFrame frame = fixtures::frame(Size{80, 24});
    DialogViews::confirmDiscard(frame, files(1));
    const Rect box = overlayBox(frame);
    EXPECT_EQ(press(frame, 0, 0), std::vector<AppAction>{dismiss});
    EXPECT_EQ(press(frame, box.maxX(), box.minY()), std::vector<AppAction>{dismiss});
    EXPECT_TRUE(press(frame, box.minX(), box.minY()).empty());
    EXPECT_TRUE(press(frame, box.minX() + 3, box.minY() + 2).empty());
    // Buttons sit on the row just above the bottom border; the first button starts two columns in
    // from the left border.
    const std::int64_t buttonRow = box.maxY() - 2;
    EXPECT_EQ(press(frame, box.minX() + 2, buttonRow), std::vector<AppAction>{overlay(OverlayAction::Confirm{})});
    // This dialog has no text field, so no cursor is placed.
    EXPECT_FALSE(frame.cursor);
}

TEST(DialogViewsTests, TheDiscardButtonIsDrawnAsDanger) {
    UIFrame frame = fixtures::frame(Size{80, 24});
    DialogViews::confirmDiscard(frame, files(1));
    const Rect box = overlayBox(frame);
    // Samples the first cell of the first button, the same spot the click test confirms with.
    const auto& style = cell(frame, box.minX() + 2, box.maxY() - 2).style;
    EXPECT_EQ(style, DialogFrame::danger(frame.styles));
    EXPECT_EQ(style.background, frame.styles.theme.danger.color());
}

// With two remedies the height is 10: 1 plus 6 plus 3. The remedies take the rows three and two
// above Close, followed by one blank row.
TEST(DialogViewsTests, MessageFixesAreNumberedButtonsAboveABlankRowAndClose) {
    UIFrame frame = fixtures::frame(Size{80, 24});
    DialogViews::message(frame, core::Text::raw("Push failed"), core::Text::raw("The remote has new commits."),
                         {FailureFix::pull(), FailureFix::retry()});
    const Rect box = overlayBox(frame);
    EXPECT_EQ(box.size.height, 1 + 6 + 3);
    const std::int64_t close = box.maxY() - 2;
    const std::int64_t x = box.minX() + 2;
    // Each numbered button maps to an ApplyFix carrying its own FailureFix, in the order given.
    EXPECT_EQ(press(frame, x, close - 3), std::vector<AppAction>{overlay(OverlayAction::ApplyFix{FailureFix::pull()})});
    EXPECT_EQ(press(frame, x, close - 2), std::vector<AppAction>{overlay(OverlayAction::ApplyFix{FailureFix::retry()})});
    // The blank row between the remedies and Close is not a button.
    EXPECT_TRUE(press(frame, x, close - 1).empty());
    EXPECT_EQ(press(frame, x, close), std::vector<AppAction>{dismiss});
    EXPECT_NE(row(frame, close - 3).find(" 1 "), std::string::npos);
    EXPECT_NE(row(frame, close - 2).find(" 2 "), std::string::npos);
    // The first remedy is drawn as primary and the second as secondary.
    EXPECT_EQ(cell(frame, x, close - 3).style, DialogFrame::primary(frame.styles));
    EXPECT_EQ(cell(frame, x, close - 2).style, DialogFrame::secondary(frame.styles));
}

TEST(DialogViewsTests, AMessageWithoutFixesLeavesTwoBlankRowsBeforeClose) {
    UIFrame frame = fixtures::frame(Size{80, 24});
    // Without remedies the box is 7 rows high and 72 wide at 80 columns.
    DialogViews::message(frame, core::Text::raw("Done"), core::Text::raw("All good."), {});
    const Rect box = overlayBox(frame);
    EXPECT_EQ(box.size.height, 7);
    EXPECT_EQ(box.size.width, 72);
    EXPECT_EQ(row(frame, box.minY() + 2).substr(box.minX() + 3 * 0, 0), "");
    // The sentence sits on the third row of the box, after the top border and a blank row.
    EXPECT_NE(row(frame, box.minY() + 2).find("All good."), std::string::npos);
}

// git's and the server's own words follow the sentence: indentation kept,
// control characters left out (no escape sequence reaches the terminal),
// and a message taller than the screen scrolls, saying where it is.
TEST(DialogViewsTests, ALongMessageScrollsThroughGitsOwnWords) {
    // The detail holds 22 lines: the escaped first line, the tab-indented line and the 20 numbered
    // lines.
    features::Overlay::Message message{core::Text::raw("Could not sync"), core::Text::raw("The server refused."), {}};
    // The ESC bytes are dropped while the printable rest of each sequence stays, as the expected
    // row "remote: [31mred[0m" shows.
    message.detail = "remote: \x1b[31mred\x1b[0m\n\tfirst.txt";
    for (int i = 1; i <= 20; ++i) message.detail += "\nremote: line " + std::to_string(i);
    UIFrame top = fixtures::frame(Size{50, 12});
    DialogViews::message(top, message);
    // The 24 scrollable lines are the sentence, one blank line and the 22 detail lines. At 12 rows
    // only 5 of them fit, so the indicator reads 1–5/24.
    EXPECT_EQ(top.viewports.messageLines, 24);
    EXPECT_EQ(top.viewports.picker, 5);
    // The tab before first.txt is drawn as four spaces after the usual one-column margin.
    EXPECT_ROWS(top, 0, {
        "                                                  ",
        "  ╭─ Could not sync ───────────────────────────╮  ",
        "  │                                            │  ",
        "  │ The server refused.                        │  ",
        "  │                                            │  ",
        "  │ remote: [31mred[0m                         │  ",
        "  │     first.txt                              │  ",
        "  │ remote: line 1                             │  ",
        "  │                                            │  ",
        "  │   Close ⏎                        ↑↓ 1–5/24 │  ",
        "  ╰────────────────────────────────────────────╯  ",
        "                                                  ",
    });

    message.list.offset = 100;
    UIFrame bottom = fixtures::frame(Size{50, 12});
    DialogViews::message(bottom, message);
    EXPECT_ROWS(bottom, 3, {
        "  │ remote: line 16                            │  ",
        "  │ remote: line 17                            │  ",
        "  │ remote: line 18                            │  ",
        "  │ remote: line 19                            │  ",
        "  │ remote: line 20                            │  ",
        "  │                                            │  ",
        "  │   Close ⏎                      ↑↓ 20–24/24 │  ",
    });
}

// A sign-in cancelled at git's prompt says so whole on one row at 80
// columns, in either language, with the way to sign in; nothing of git's
// report of the prompt follows.
TEST(DialogViewsTests, ACancelledSignInAt80Columns) {
    // Each case pairs a language with the exact sentence the dialog must show, unbroken, on a
    // single row.
    const struct {
        core::Language language;
        std::string sentence;
    } cases[] = {
        {core::Language::en, "The sign-in was cancelled: git got no user name or password."},
        {core::Language::es, "Inicio de sesión cancelado: git no recibió usuario ni contraseña."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        UIFrame frame = fixtures::frame(Size{80, 14});
        frame.language = c.language;
        // Only the sign-in remedy is offered, so the box has one numbered button above Close.
        DialogViews::message(frame, core::Text::syncFailedTitle(),
                             core::Text::remoteFailure(core::RemoteFailure::signInCancelled()), {FailureFix::signIn()});
        const Rect box = overlayBox(frame);
        bool whole = false;
        for (std::int64_t y = box.minY(); y < box.maxY(); ++y) {
            const std::string text = row(frame, y);
            // Padding the sentence with spaces on both sides proves it sits whole on one row
            // rather than being split by wrapping.
            whole = whole || text.find(" " + c.sentence + " ") != std::string::npos;
            // No row may mention askpass, so none of git's own report of the prompt leaks into the
            // dialog.
            EXPECT_EQ(text.find("askpass"), std::string::npos) << text;
        }
        EXPECT_TRUE(whole);
    }
}

// A commit refused for another user's half-done commit holding index.lock
// says, at 80 columns in either language, who can finish it and what to
// remove by hand: every path whole on a row, the lock first, and the end of
// the sentence on screen without scrolling.
TEST(DialogViewsTests, AnotherUsersHalfDoneCommitAt80Columns) {
    // Used for the lock's companion files. A long name makes wrapping likely to break a path at 80
    // columns.
    const std::string name = ".git/tarv-commit-index-00112233445566cc";
    // The quoted, comma-separated list the body gives of the files to remove after the lock.
    const std::string files = "'" + name + "', '" + name + "-lock', '" + name + "-owner', '" + name + "-record'";
    const struct {
        core::Language language;
        std::string body;
        std::string last;
    } cases[] = {
        {core::Language::en,
         "index.lock belongs to a commit an earlier run left half-done, and it could not be finished: '" + name +
             "-owner' belongs to another user (uid 54321). Its files were left as they are. Only that user can "
             "finish it, by opening this repository with Tarv. If that cannot be, first check that no git is "
             "working in this repository. Then remove '.git/index.lock', and after it " +
             files + ". Then try again: the index stays as it was before that commit. Nothing was touched.",
         "touched."},
        {core::Language::es,
         "index.lock pertenece a un commit que una ejecución anterior dejó a medias, y no se pudo acabar: '" + name +
             "-owner' pertenece a otro usuario (uid 54321). Sus archivos se han dejado como estaban. Solo ese "
             "usuario puede acabarlo, abriendo este repositorio con Tarv. Si no puede ser, comprueba primero que "
             "ningún git trabaja en este repositorio. Después borra '.git/index.lock', y tras él " +
             files + ". Luego vuelve a intentarlo: el índice se queda como estaba antes de ese commit. No se ha "
                     "tocado nada.",
         "tocado nada."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        // 30 rows leave room for the whole wrapped body, so the last words must appear without any
        // scrolling.
        UIFrame frame = fixtures::frame(Size{80, 30});
        frame.language = c.language;
        DialogViews::message(frame, core::Text::commitFailedTitle(), core::Text::raw(c.body), {});
        const Rect box = overlayBox(frame);
        std::string shown;
        // Rows are joined with newlines, so a path only counts as found when it lies whole within
        // one row.
        for (std::int64_t y = box.minY(); y < box.maxY(); ++y) shown += row(frame, y) + "\n";
        // Appending the closing quote to the bare name forces the check to find the plain file,
        // not just the start of one of its longer siblings.
        const std::string paths[] = {".git/index.lock", name + "'", name + "-lock", name + "-owner", name + "-record"};
        for (const auto& path : paths) {
            EXPECT_NE(shown.find(path), std::string::npos) << path << "\n" << shown;
        }
        // The first occurrence of the lock path must come before the first occurrence of the bare
        // companion name.
        EXPECT_LT(shown.find(".git/index.lock"), shown.find(name + "'")) << shown;
        EXPECT_NE(shown.find(c.last), std::string::npos) << shown;
    }
}

// An undo that wrote nothing because its record could not be written says
// so at 80 columns in either language: the title whole on the box's top
// row, and the reason with the path, wrapped, to its last words.
TEST(DialogViewsTests, AnUndoThatWroteNothingAt80Columns) {
    // Each case holds the expected title, the body and the closing words that must still be
    // visible after wrapping.
    const struct {
        core::Language language;
        std::string title;
        std::string body;
        std::string lastWords;
    } cases[] = {
        {core::Language::en, "Undo did not start; nothing changed · u tries again",
         "The record of the write in progress could not be written at "
         "'/home/ada/src/project/.git/tarv-restore-in-progress': No space left on device. Nothing was touched.",
         "Nothing was touched."},
        {core::Language::es, "El deshacer no empezó; nada cambió · u lo vuelve a intentar",
         "No se pudo escribir el registro de la escritura en curso en "
         "'/home/ada/src/project/.git/tarv-restore-in-progress': No space left on device. No se ha tocado nada.",
         "No se ha tocado nada."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        UIFrame frame = fixtures::frame(Size{80, 24});
        frame.language = c.language;
        DialogViews::message(frame, core::Text::undoNotStarted(), core::Text::raw(c.body), {});
        const Rect box = overlayBox(frame);
        // The title must sit whole on the top border row, padded by a space on each side.
        EXPECT_NE(row(frame, box.minY()).find(" " + c.title + " "), std::string::npos) << row(frame, box.minY());
        std::string shown;
        // The body rows are concatenated without separators, so only words that sit within a
        // single row are guaranteed to be found.
        for (std::int64_t y = box.minY() + 1; y < box.maxY(); ++y) shown += row(frame, y);
        EXPECT_NE(shown.find("tarv-restore-in-progress"), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.lastWords), std::string::npos) << shown;
    }
}

// The notices of the list of repositories are message dialogs: at 80
// columns, in either language, the holder's six-digit number, the kept
// file's long name and that nothing is lost are all read, wrapped.
TEST(DialogViewsTests, TheRepositoryListNoticesAreReadWholeAt80Columns) {
    const std::string folder = "/home/alexandra-maria/.local/state/tarv";
    // A held lock carries the holder's process number and the lock file's path.
    const core::RegistryFailure held{core::RegistryFailure::Reason::lockHeld, 123456, folder + "/repositories.json.lock"};
    // A full disk carries no process number, only the folder.
    const core::RegistryFailure full{core::RegistryFailure::Reason::noSpace, std::nullopt, folder};
    // The kept-aside file's long name is longer than one row of the box, so wrapping breaks it.
    const std::string kept = folder + "/repositories.json.unreadable-1765765432";
    const struct {
        core::Text title;
        core::Text body;
        core::Language language;
        std::vector<std::string> words;
    } cases[] = {
        {core::Text::errorTitle(), core::Text::repositoryListNotSaved(held, false), core::Language::en,
         {"process 123456", "saves them with the next one"}},
        {core::Text::errorTitle(), core::Text::repositoryListNotSaved(held, false), core::Language::es,
         {"proceso 123456", "los guarda con el siguiente"}},
        {core::Text::errorTitle(), core::Text::repositoryListNotSaved(full, false), core::Language::en,
         {folder, "saves them with the next one"}},
        {core::Text::repositoriesTitle(), core::Text::repositoryListKeptAside(kept), core::Language::en,
         {kept, "written again from this copy's list"}},
        {core::Text::repositoriesTitle(), core::Text::repositoryListKeptAside(kept), core::Language::es,
         {kept, "con la lista de esta copia"}},
    };
    for (const auto& c : cases) {
        // The English rendering of the body names the case in any failure output, whatever
        // language is drawn.
        SCOPED_TRACE(c.body.english());
        UIFrame frame = fixtures::frame(Size{80, 24});
        frame.language = c.language;
        DialogViews::message(frame, c.title, c.body, {});
        const Rect box = overlayBox(frame);
        // The rows inside the border, joined at the wrap's breaks (a path
        // longer than a row is broken inside it: `tight` joins it back).
        std::string shown;
        std::string tight;
        // Skips the top border; the bottom border row holds no vertical bars, so it is skipped by
        // the check below.
        for (std::int64_t y = box.minY() + 1; y < box.maxY(); ++y) {
            std::string line = row(frame, y);
            // The vertical bar takes three bytes in UTF-8, which is why the slice below starts
            // three bytes past it.
            const std::size_t start = line.find("\u2502");
            const std::size_t end = line.rfind("\u2502");
            // Rows without two distinct bars are not inside the frame and are ignored.
            if (start == std::string::npos || end <= start) continue;
            line = line.substr(start + 3, end - start - 3);
            const std::size_t first = line.find_first_not_of(' ');
            const std::size_t last = line.find_last_not_of(' ');
            // All-blank rows add nothing to either string.
            if (first == std::string::npos) continue;
            // `shown` joins trimmed rows with one blank and `tight` joins them with none. A
            // sentence wrapped at a space reads back in `shown`, and a path broken mid-row reads
            // back in `tight`.
            shown += (shown.empty() ? "" : " ") + line.substr(first, last - first + 1);
            tight += line.substr(first, last - first + 1);
        }
        for (const std::string& words : c.words) {
            // A phrase counts as read if either way of joining the rows rebuilds it.
            const bool read = shown.find(words) != std::string::npos || tight.find(words) != std::string::npos;
            EXPECT_TRUE(read) << words << "\n" << shown;
        }
    }
}

TEST(DialogViewsTests, DeleteBranchWithForceShowsTheForceTexts) {
    UIFrame frame = fixtures::frame(Size{80, 24});
    // The boolean in the state selects the force texts; at 80 columns this dialog is 68 wide.
    DialogViews::confirmDeleteBranch(frame, features::DeleteBranchState{"topic", true});
    const Rect box = overlayBox(frame);
    EXPECT_EQ(box.size.width, 68);
    const std::string body = core::Text::deleteBranchForceBody("topic").render(core::Language::en);
    // Only the first ten characters of the body are checked, because the rest may wrap onto later
    // rows.
    EXPECT_NE(row(frame, box.minY() + 2).find(body.substr(0, 10)), std::string::npos);
    const std::string confirm = core::Text::deleteBranchForceConfirm().render(core::Language::en);
    // The confirm button on the button row carries the force wording.
    EXPECT_NE(row(frame, box.maxY() - 2).find(confirm), std::string::npos);
}

// Refused because it is not merged into the current branch while main
// holds its tip: the question says so, never that its commits are in no
// other branch.
TEST(DialogViewsTests, DeleteBranchHeldByAnotherBranchSaysItIsNotMerged) {
    UIFrame frame = fixtures::frame(Size{80, 24});
    DialogViews::confirmDeleteBranch(frame, features::DeleteBranchState{"side", true, std::nullopt, "HEAD", "main"});
    const Rect box = overlayBox(frame);
    std::vector<std::string> body;
    // Takes the four rows below the blank row under the title: three wrapped body rows and one
    // blank row.
    for (std::int64_t y = box.minY() + 2; y < box.minY() + 6; ++y) body.push_back(row(frame, y));
    const auto trimmed = [&](std::string line) {
        // The trim set is read byte by byte, so each byte of the bar's UTF-8 form is stripped
        // along with spaces. This works because the body rows begin and end with ASCII.
        const std::size_t start = line.find_first_not_of(" \u2502");
        line = line.substr(start == std::string::npos ? line.size() : start);
        const std::size_t end = line.find_last_not_of(" \u2502");
        return end == std::string::npos ? std::string() : line.substr(0, end + 1);
    };
    std::string joined;
    for (const auto& line : body) joined += trimmed(line) + "\n";
    // The exact wrapping at 68 columns is fixed here, so any change to the wording changes where
    // the lines break.
    EXPECT_EQ(joined,
              "Branch “side” is not merged into the current branch, but its\n"
              "commits are in main. Its last commit is also kept in\n"
              "refs/tarv/backups/deleted/side. Delete it anyway?\n"
              "\n");
}

// A branch named "ma<ZWSP>in" must not be confirmed as if it were "main".
TEST(DialogViewsTests, DeleteBranchShowsCharactersDrawnAsNothing) {
    UIFrame frame = fixtures::frame(Size{80, 24});
    // The name's invisible character must appear in its escaped form both in the title and in the
    // body row.
    DialogViews::confirmDeleteBranch(frame, features::DeleteBranchState{"ma\xE2\x80\x8Bin", false});
    const Rect box = overlayBox(frame);
    EXPECT_NE(row(frame, box.minY()).find("ma\\u200Bin"), std::string::npos) << row(frame, box.minY());
    EXPECT_NE(row(frame, box.minY() + 2).find("ma\\u200Bin"), std::string::npos) << row(frame, box.minY() + 2);

    UIFrame renaming = fixtures::frame(Size{80, 24});
    // The second argument is the name being renamed, so the rename title must escape it the same
    // way.
    DialogViews::newBranch(renaming, features::NewBranchState(std::string("x"), std::string("ma\xE2\x80\x8Din")));
    const std::int64_t top = overlayBox(renaming).minY();
    EXPECT_NE(row(renaming, top).find("ma\\u200Din"), std::string::npos) << row(renaming, top);
}

// The path is 84 characters, far wider than the field at 50 columns.
TEST(DialogViewsTests, PromptFieldScrollsPastItsWidthAndKeepsTheCursorInside) {
    UIFrame frame = fixtures::frame(Size{50, 14});
    features::PathPromptState prompt;
    prompt.path = core::EditableText(std::string(80, 'a') + "/end");
    DialogViews::addRepository(frame, prompt);
    const Rect box = overlayBox(frame);
    // The content area lies two columns in from each side border and one row in from the top and
    // bottom borders.
    const Rect content(box.minX() + 2, box.minY() + 1, box.size.width - 4, box.size.height - 2);
    ASSERT_TRUE(frame.cursor);
    // The field is the second content row, below its label.
    EXPECT_EQ(frame.cursor->y, content.minY() + 1);
    // With the cursor at the end of the text, the field scrolls so that the cursor takes the last
    // content column and the tail "/end" fills the four columns before it.
    EXPECT_EQ(frame.cursor->x, content.maxX() - 1);
    EXPECT_EQ(columns(frame, content.maxX() - 5, content.minY() + 1, 4), "/end");
}

TEST(DialogViewsTests, NewBranchShowsThePlaceholderOrTheNameAsItWillBe) {
    struct Case {
        std::string typed;
        std::optional<std::string> line;
    };
    // Renders the "will be" line in English for the given name.
    const auto willBe = [](std::string name) { return core::Text::newBranchWillBe(std::move(name)).render(core::Language::en); };
    // Empty input shows nothing; "my topic" is shown as it will be, "my-topic"; "bad..name" shows
    // the invalid-name message.
    for (const auto& c : {Case{"", std::nullopt}, Case{"my topic", willBe("my-topic")},
                          Case{"bad..name", core::Text::invalidBranchName().render(core::Language::en)}}) {
        UIFrame frame = fixtures::frame(Size{80, 24});
        features::NewBranchState prompt;
        prompt.name = core::EditableText(c.typed);
        DialogViews::newBranch(frame, prompt);
        const Rect box = overlayBox(frame);
        // The validation line is the fifth row of the box.
        const std::string validation = row(frame, box.minY() + 4);
        if (c.line) {
            EXPECT_NE(validation.find(*c.line), std::string::npos) << c.typed << validation;
        } else {
            // An empty name leaves the validation row holding only blanks and bars, and the cursor
            // rests at the start of the field.
            EXPECT_EQ(validation.find_first_not_of(" │"), std::string::npos) << validation;
            EXPECT_EQ(frame.cursor, (Point{box.minX() + 2, box.minY() + 2}));
        }
    }
}

TEST(DialogViewsTests, NewBranchTitleAndButtonFollowRenamingAndStart) {
    UIFrame frame = fixtures::frame(Size{80, 24});
    // The first argument is a 40-character commit id and the second is the current name, which
    // turns the dialog into a rename.
    DialogViews::newBranch(frame, features::NewBranchState(std::string(40, 'c'), std::string("old")));
    const Rect box = overlayBox(frame);
    EXPECT_NE(row(frame, box.minY()).find(core::Text::renameBranchTitle("old").render(core::Language::en)),
              std::string::npos);
    EXPECT_NE(row(frame, box.maxY() - 2).find(core::Text::buttonRename().render(core::Language::en)), std::string::npos);
    UIFrame fromCommit = fixtures::frame(Size{80, 24});
    // Without a name to rename, the title names the commit by its first seven characters.
    DialogViews::newBranch(fromCommit, features::NewBranchState(std::string(40, 'c')));
    EXPECT_NE(row(fromCommit, box.minY()).find(core::Text::newBranchFromCommit("ccccccc").render(core::Language::en)),
              std::string::npos);
}

// git's refusal of a folder runs over several lines: the reason and the
// safe.directory advice are all shown, the box growing to hold them.
TEST(DialogViewsTests, AddRepositoryShowsEveryLineOfTheError) {
    UIFrame frame = fixtures::frame(Size{60, 20});
    features::PathPromptState prompt;
    // The error runs over four lines, one of them blank and one starting with a tab.
    prompt.path = core::EditableText("/srv/r", false);
    prompt.error = core::Text::raw(
        "fatal: detected dubious ownership in repository at '/srv/r'\nTo add an exception for this directory, "
        "call:\n\n\tgit config --global --add safe.directory /srv/r");
    DialogViews::addRepository(frame, prompt);
    // The first line wraps at "at", the blank line is kept, and the tab-led line is drawn flush
    // with the other text.
    EXPECT_ROWS(frame, 4, {
        " ╭─ Add existing repository ──────────────────────────────╮ ",
        " │ Path to the repository folder                          │ ",
        " │ /srv/r                                                 │ ",
        " │                                                        │ ",
        " │ fatal: detected dubious ownership in repository at     │ ",
        " │ '/srv/r'                                               │ ",
        " │ To add an exception for this directory, call:          │ ",
        " │                                                        │ ",
        " │ git config --global --add safe.directory /srv/r        │ ",
        " │                                                        │ ",
        " │   Add ⏎      Cancel Esc                                │ ",
        " ╰────────────────────────────────────────────────────────╯ ",
    });
}

TEST(DialogViewsTests, OfferingCreateAddsASecondaryButtonAndMovesCancel) {
    UIFrame frame = fixtures::frame(Size{80, 24});
    features::PathPromptState prompt;
    // Offering creation adds a second button between Add and Cancel.
    prompt.offersCreate = true;
    prompt.isChecking = true;
    prompt.error = core::Text::raw("Not a repository");
    DialogViews::addRepository(frame, prompt);
    const Rect box = overlayBox(frame);
    const std::int64_t buttons = box.maxY() - 2;
    const std::string add = DialogFrame::label(frame, core::Text::buttonAdd(), "⏎");
    const std::string create = DialogFrame::label(frame, core::Text::createRepositoryHere(), "⌃N");
    // Buttons start two columns in from the border and are separated by two blank columns, so
    // Create begins after Add's width plus two.
    const std::int64_t createX = box.minX() + 2 + DialogFrame::buttonWidth(add) + 2;
    EXPECT_EQ(press(frame, createX, buttons),
              std::vector<AppAction>{overlay(OverlayAction::CreateRepositoryInstead{})});
    EXPECT_EQ(cell(frame, createX, buttons).style, DialogFrame::secondary(frame.styles));
    // Cancel moves right past Create's width plus the two-column gap.
    EXPECT_EQ(press(frame, createX + DialogFrame::buttonWidth(create) + 2, buttons), std::vector<AppAction>{dismiss});
    // The error is drawn on the fifth row of the box.
    EXPECT_NE(row(frame, box.minY() + 4).find("Not a repository"), std::string::npos);
}

TEST(DialogViewsTests, ContextMenuStaysOnScreenAtTheEdges) {
    struct Case {
        std::int64_t anchorX, anchorY;
        Rect box;
    };
    // Titles of copyPath/copySHA decide the width; measured from the texts.
    const std::vector<AppCommand> items{AppCommand::copyPath, AppCommand::copySHA};
    std::int64_t widest = 0;
    for (auto c : items) {
        widest = std::max<std::int64_t>(widest, terminal::DisplayWidth::width(core::Text::command(c).render(core::Language::en)));
    }
    // Two items plus the top and bottom borders make a box four rows high.
    const std::int64_t w = widest + 14;
    // An anchor inside the screen places the box at the anchor. At (79,23) the box is pushed left
    // to 80 minus w and up to row 19, leaving one row below it. Negative anchors are clamped to
    // (0,0).
    for (const auto& c : {Case{5, 5, Rect(5, 5, w, 4)}, Case{79, 23, Rect(80 - w, 24 - 4 - 1, w, 4)},
                          Case{-3, -2, Rect(0, 0, w, 4)}}) {
        UIFrame frame = fixtures::frame(Size{80, 24});
        DialogViews::contextMenu(frame, features::ContextMenuState(items, c.anchorX, c.anchorY));
        EXPECT_EQ(overlayBox(frame), c.box) << c.anchorX << "," << c.anchorY;
        // Both items are visible at once, so the picker viewport is 2 rows.
        EXPECT_EQ(frame.viewports.picker, 2);
    }
}

TEST(DialogViewsTests, ContextMenuRowsRunAtOnceAndShowShortcuts) {
    UIFrame frame = fixtures::frame(Size{80, 24});
    // The box is anchored at (10,4), so its items occupy rows 5 and 6.
    features::ContextMenuState menu({AppCommand::copyPath, AppCommand::help}, 10, 4);
    // With no selection, the first item's row keeps the plain popover style.
    menu.list.selected = std::nullopt;
    DialogViews::contextMenu(frame, menu);
    // A single press on the second item both selects it and runs it.
    EXPECT_EQ(press(frame, 12, 6), selectAndActivate(1));
    EXPECT_EQ(cell(frame, 12, 5).style, frame.styles.popover);
    // Help may have no shortcut in the keymap, and only when it has one must the shortcut end
    // right against the border.
    if (const auto shortcut = frame.keymap.shortcut(AppCommand::help)) {
        const Rect box = overlayBox(frame);
        const std::string text = row(frame, 6);
        EXPECT_NE(text.find(*shortcut + " │"), std::string::npos) << text << box.maxX();
    }
}

// Builds a prompt of the given kind; with a subject, the message quotes it the way a password
// prompt would.
CredentialPrompt prompt(CredentialPrompt::Kind kind, std::optional<std::string> subject) {
    CredentialPrompt p;
    p.kind = kind;
    p.message = subject ? "Password for '" + *subject + "': " : "Password: ";
    p.subject = std::move(subject);
    return p;
}

TEST(DialogViewsTests, CredentialsMaskSecretsAndKeepTheCursorInPlace) {
    UIFrame frame = fixtures::frame(Size{80, 24});
    features::CredentialPromptState state(prompt(CredentialPrompt::Kind::passphrase, "key"));
    // Twelve characters are typed and the cursor is set four characters in.
    state.input = core::EditableText("correct-hors");
    state.input.setCursor(4);
    DialogViews::credentials(frame, state);
    const Rect box = overlayBox(frame);
    bool found = false;
    for (std::int64_t y = box.minY(); y < box.maxY(); ++y) {
        const std::string text = row(frame, y);
        // No row may show any of the typed secret.
        EXPECT_EQ(text.find("correct"), std::string::npos);
        // Each typed character is drawn as one bullet, so twelve bullets mark the field.
        if (text.find("••••••••••••") != std::string::npos) {
            found = true;
            ASSERT_TRUE(frame.cursor);
            // The cursor stays on the field row at column start plus 4, matching its position in
            // the text even though the characters are masked.
            EXPECT_EQ(*frame.cursor, (Point{box.minX() + 2 + 4, y}));
        }
    }
    EXPECT_TRUE(found);
}

TEST(DialogViewsTests, TheTokenHintOnlyForAHostingPasswordPrompt) {
    // The first 12 characters of the hint are enough to detect it on a row without depending on
    // wrapping.
    const std::string hint = core::Text::credentialsTokenHint().render(core::Language::en).substr(0, 12);
    struct Case {
        CredentialPrompt::Kind kind;
        std::optional<std::string> subject;
        bool shows;
    };
    // The hint shows only when the subject's host is exactly the hosting host, compared without
    // regard to case. Look-alike hosts, a host hidden behind user info, the name appearing only in
    // the path, and a username prompt all get no hint.
    for (const auto& c : {Case{CredentialPrompt::Kind::password, "https://github.com", true},
                          Case{CredentialPrompt::Kind::password, "https://example.org", false},
                          Case{CredentialPrompt::Kind::password, "https://GitHub.com", true},
                          Case{CredentialPrompt::Kind::password, "https://github.com.evil.example", false},
                          Case{CredentialPrompt::Kind::password, "https://github.com/@evil.example", false},
                          Case{CredentialPrompt::Kind::password, "https://evil.example/github", false},
                          Case{CredentialPrompt::Kind::username, "https://github.com", false}}) {
        UIFrame frame = fixtures::frame(Size{80, 24});
        DialogViews::credentials(frame, features::CredentialPromptState(prompt(c.kind, c.subject)));
        bool shows = false;
        // Every row of the screen is scanned, not just the box.
        for (std::int64_t y = 0; y < 24; ++y) shows = shows || row(frame, y).find(hint) != std::string::npos;
        EXPECT_EQ(shows, c.shows) << *c.subject;
    }
}

// A git that the repository's own configuration sends its own way to the
// hosting host was not answered with the token: its question says so, in
// either language; another host's question or ssh's does not.
TEST(DialogViewsTests, AQuestionRoutedByTheRepositorySaysSo) {
    using Asker = CredentialPrompt::Asker;
    struct Case {
        std::string subject;
        bool routed;
        Asker asker;
        bool says;
    };
    for (const Case& c : {Case{"https://github.com", true, Asker::git, true},
                          Case{"https://github.com", false, Asker::git, false},
                          Case{"https://example.org", true, Asker::git, false},
                          Case{"https://github.com", true, Asker::ssh, false}}) {
        CredentialPrompt asked = prompt(CredentialPrompt::Kind::password, c.subject);
        asked.asker = c.asker;
        // Helpers are set aside in every case; only the route flag and the asker vary.
        asked.grant = {.helpersSetAside = true, .routeChangedByRepository = c.routed};
        for (const core::Language language : {core::Language::en, core::Language::es}) {
            UIFrame frame = fixtures::frame(Size{80, 24});
            frame.language = language;
            DialogViews::credentials(frame, features::CredentialPromptState(asked));
            // Only the first 30 characters of the notice are matched, so wrapping past them does
            // not matter.
            const std::string said =
                core::Text::credentialsRouteChangedByRepository().render(language).substr(0, 30);
            bool says = false;
            for (std::int64_t y = 0; y < 24; ++y) says = says || row(frame, y).find(said) != std::string::npos;
            // Only the git asker, the hosting host and a changed route together bring the notice;
            // changing any one of them removes it.
            EXPECT_EQ(says, c.says) << c.subject << " routed " << c.routed;
        }
    }
}

// An SSH server chooses the words of its keyboard-interactive questions and
// can ask in git's own words for the hosting service. Shown as ssh's: which
// connection asks, then the text as it came (made inert), never the hosting
// wording or the token hint, in either language.
TEST(DialogViewsTests, AQuestionOfSshIsShownAsSshsWithoutTheHostingHint) {
    CredentialPrompt asked = prompt(CredentialPrompt::Kind::password, "https://github.com");
    // The server's text carries a control sequence in the middle of a hosting-style password
    // question.
    asked.message = "(git@evil.example) Password for 'https://github.com':\x1b]0;x\x07 ";
    asked.asker = CredentialPrompt::Asker::ssh;
    features::CredentialPromptState state(asked);
    // The host set on the state, not the one named inside the message, is the one the title and
    // sentence name.
    state.sshHost = "evil.example";
    for (const core::Language language : {core::Language::en, core::Language::es}) {
        UIFrame frame = fixtures::frame(Size{80, 24});
        frame.language = language;
        DialogViews::credentials(frame, state);
        const Rect box = overlayBox(frame);
        std::string shown;
        for (std::int64_t y = box.minY(); y < box.maxY(); ++y) shown += row(frame, y) + "\n";
        const auto contains = [&](const core::Text& text) {
            return shown.find(text.render(language)) != std::string::npos;
        };
        EXPECT_NE(row(frame, box.minY()).find(core::Text::credentialsSshTitle("evil.example").render(language)),
                  std::string::npos)
            << shown;
        // The first line below the title (the sentence wraps after it).
        const std::string asks = core::Text::credentialsSshAsks("evil.example").render(language);
        // Only the first 38 characters are checked, the part that fits on the first body row
        // before the sentence wraps.
        EXPECT_NE(row(frame, box.minY() + 2).find(asks.substr(0, 38)), std::string::npos) << shown;
        EXPECT_NE(shown.find("'https://github.com':\\u001B]0;x\\u0007"),
                  std::string::npos)
            << shown;
        // Neither the hosting password wording, nor the token hint, nor the usual credentials
        // title may appear for a question of ssh.
        EXPECT_FALSE(contains(core::Text::credentialsPassword("https://github.com"))) << shown;
        EXPECT_FALSE(contains(core::Text::credentialsTokenHint())) << shown;
        EXPECT_FALSE(contains(core::Text::credentialsTitle())) << shown;
        ASSERT_TRUE(frame.cursor);  // the answer is still typed in the field
    }
}

// ssh's host key question comes in several lines; they all show, the
// fingerprint among them, and the box grows to hold them.
TEST(DialogViewsTests, AllLinesOfAnSshQuestionShow) {
    // A confirmation prompt whose message runs over four lines, one of them with a long
    // fingerprint.
    CredentialPrompt asked = prompt(CredentialPrompt::Kind::confirmation, "example.org (192.0.2.1)");
    asked.message =
        "The authenticity of host 'example.org (192.0.2.1)' can't be established.\n"
        "ED25519 key fingerprint is SHA256:abcdefghijklmnopqrstuvwxyz0123456789ABCDEFG.\n"
        "This key is not known by any other names.\n"
        "Are you sure you want to continue connecting (yes/no/[fingerprint])? ";
    asked.asker = CredentialPrompt::Asker::ssh;
    UIFrame frame = fixtures::frame(Size{80, 24});
    DialogViews::credentials(frame, features::CredentialPromptState(asked));
    const Rect box = overlayBox(frame);
    std::string shown;
    for (std::int64_t y = box.minY(); y < box.maxY(); ++y) shown += row(frame, y) + "\n";
    EXPECT_NE(shown.find(core::Text::credentialsSshHostKeyAsks(std::nullopt).render(core::Language::en)),
              std::string::npos)
        << shown;
    // The fingerprint must appear whole on one row, with its closing period.
    EXPECT_NE(shown.find("SHA256:abcdefghijklmnopqrstuvwxyz0123456789ABCDEFG."), std::string::npos) << shown;
    EXPECT_NE(shown.find("(yes/no/[fingerprint])?"), std::string::npos) << shown;
    // The first button confirms the host key.
    EXPECT_EQ(press(frame, box.minX() + 2, box.maxY() - 2), std::vector<AppAction>{overlay(OverlayAction::Confirm{})});
}

// The words inside the dialog's frame, row after row, joined by single
// blanks: a sentence wrapped over several rows reads whole again.
std::string dialogWords(const UIFrame& frame) {
    // Reads the rows strictly between the top and bottom borders.
    const Rect box = overlayBox(frame);
    std::string words;
    for (std::int64_t y = box.minY() + 1; y + 1 < box.maxY(); ++y) {
        std::string line = row(frame, y);
        const std::string bar = "\u2502";  // │
        const std::size_t open = line.find(bar);
        const std::size_t close = line.rfind(bar);
        // Rows lacking two distinct bars are skipped.
        if (open == std::string::npos || close == open) continue;
        line = line.substr(open + bar.size(), close - open - bar.size());
        const std::size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        // Trims the blanks on both sides before joining, so a wrapped sentence reads whole with
        // single blanks.
        line = line.substr(first, line.find_last_not_of(' ') - first + 1);
        words += (words.empty() ? "" : " ") + line;
    }
    return words;
}

// Who asks ssh's questions: ssh itself on this machine for a host key it
// does not know and for a key file's passphrase (which stays here), the
// server for its own questions. Each sentence is drawn whole inside the
// dialog of an 80-column screen, in both languages.
TEST(DialogViewsTests, AQuestionOfSshSaysWhoAsks) {
    const std::string key = "/home/ada/.ssh/id_ed25519";
    struct Case {
        const char* name;
        CredentialPrompt::Kind kind;
        std::string message;
        core::Text says;
    };
    // The host-key and key-passphrase cases come from ssh on this machine. The two "(git@…)" cases
    // are the server's own questions, even when they copy the wording of a client's passphrase
    // prompt.
    const Case cases[] = {
        {"host key", CredentialPrompt::Kind::confirmation,
         "The authenticity of host '127.0.0.1 (127.0.0.1)' can't be established.\n"
         "ED25519 key fingerprint is SHA256:abc.\n"
         "Are you sure you want to continue connecting (yes/no/[fingerprint])? ",
         core::Text::credentialsSshHostKeyAsks("127.0.0.1")},
        {"key passphrase", CredentialPrompt::Kind::passphrase, "Enter passphrase for key '" + key + "': ",
         core::Text::credentialsSshKeyPassphrase(key)},
        {"the server's question", CredentialPrompt::Kind::password, "(git@127.0.0.1) Verification code: ",
         core::Text::credentialsSshAsks("127.0.0.1")},
        {"the server's question in the client's words", CredentialPrompt::Kind::passphrase,
         "(git@127.0.0.1) Enter passphrase for key '" + key + "': ", core::Text::credentialsSshAsks("127.0.0.1")},
    };
    for (const auto& c : cases) {
        CredentialPrompt asked = prompt(c.kind, std::nullopt);
        asked.message = c.message;
        // The subject is parsed from the message the same way a live prompt would be, instead of
        // being passed in.
        asked.subject = core::CredentialPromptParser::parse(c.message).subject;
        asked.asker = CredentialPrompt::Asker::ssh;
        features::CredentialPromptState state(asked);
        // Every case names the same host, so the expected sentences all name 127.0.0.1.
        state.sshHost = "127.0.0.1";
        for (const core::Language language : {core::Language::en, core::Language::es}) {
            SCOPED_TRACE(std::string(c.name) + (language == core::Language::en ? " en" : " es"));
            UIFrame frame = fixtures::frame(Size{80, 24});
            frame.language = language;
            DialogViews::credentials(frame, state);
            const std::string words = dialogWords(frame);
            // rfind with position 0 only matches at the start, so the words inside the frame must
            // begin with the expected sentence.
            EXPECT_EQ(words.rfind(c.says.render(language), 0), 0u) << words;
            // The "in the words of its server" phrase appears only for the server's questions, in
            // either language.
            EXPECT_EQ(words.find("in the words of its server") != std::string::npos ||
                          words.find("con las palabras de su servidor") != std::string::npos,
                      c.says == core::Text::credentialsSshAsks("127.0.0.1"))
                << words;
        }
    }
}

TEST(DialogViewsTests, AHostKeyConfirmationHasYesAndNoAndNoCursor) {
    UIFrame frame = fixtures::frame(Size{80, 24});
    // A confirmation prompt has no text field.
    DialogViews::credentials(frame, features::CredentialPromptState(prompt(CredentialPrompt::Kind::confirmation, "host")));
    const Rect box = overlayBox(frame);
    // At 80 columns the confirmation box is 11 rows high.
    EXPECT_EQ(box.size.height, 11);
    EXPECT_FALSE(frame.cursor);
    EXPECT_EQ(press(frame, box.minX() + 2, box.maxY() - 2), std::vector<AppAction>{overlay(OverlayAction::Confirm{})});
}

TEST(DialogViewsTests, ServerTextIsCutBeforeWrapping) {
    // Five million bytes must be cut down to exactly the limit.
    const std::string huge(5'000'000, 'x');
    EXPECT_EQ(DialogFrame::bounded(huge).size(), DialogFrame::boundedTextLimit);
    // Never half a character.
    std::string accents;
    // Each é takes two bytes in UTF-8, so 3000 of them make 6000 bytes.
    for (int i = 0; i < 3000; ++i) accents += "é";
    const std::string cut = DialogFrame::bounded(accents);
    // An even byte count means the cut did not fall inside a two-byte character.
    EXPECT_EQ(cut.size() % 2, 0U);
    EXPECT_LE(cut.size(), DialogFrame::boundedTextLimit);
}

}  // namespace
}  // namespace tarv::ui
