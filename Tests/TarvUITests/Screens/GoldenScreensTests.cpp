/*
 * Golden tests that draw whole screens and overlays into fixed-size frames and compare each drawn
 * row, column for column, with literal strings. Each test builds a feature state (an AppState, an
 * onboarding or sign-in state, a message overlay or the help), makes a UIFrame of a given Size
 * through the fixtures, and sets the frame's language where both English and Spanish are checked.
 * It then calls a view's static draw and checks a run of rows with EXPECT_ROWS from a given first
 * row, and, for forms, where the frame's cursor ended. The table-driven tests loop over cases that
 * differ in language, filter or size, building a fresh frame in each pass. Because the expected
 * rows include padding and borders, any change to wording, widths, wrapping or box placement fails
 * here as a row mismatch.
 */
#include <gtest/gtest.h>

#include "TarvFeatures/App/AppState.hpp"
#include "TarvTerminal/Text/DisplayWidth.hpp"
#include "TarvUI/Components/BranchPickerView.hpp"
#include "TarvUI/Components/DialogViews.hpp"
#include "TarvUI/Components/HelpView.hpp"
#include "TarvUI/Components/SignInView.hpp"
#include "TarvUI/Screens/OnboardingScreen.hpp"
#include "TarvUI/Screens/WelcomeScreen.hpp"
#include "TarvUI/Screens/WorkspaceScreen.hpp"
#include "TarvUITests/Overlays/OverlayFixtures.hpp"
#include "TarvUITests/WorkspaceFixtures.hpp"

// Whole screens as they look, at sizes where every part of them shows.

namespace tarv::ui {
namespace {

using terminal::Size;

// A repository name from a registry file can hold any bytes: the escape
// sequence in it never reaches the grid.
TEST(GoldenScreensTests, WelcomeWithOneRecentRepository) {
    // Only the repository list is filled in; everything else the welcome screen shows comes from a
    // default-constructed state.
    features::AppState state;
    core::RepositoryEntry entry;
    // The name ends in an ESC byte followed by "[2J". The golden row shows "tarv[2J": the ESC byte
    // is dropped before it reaches the grid, and the printable bytes after it stay as ordinary
    // text.
    entry.name = "tarv\x1b[2J";
    entry.path = "/home/ana/code/tarv";
    // The path shows in the Recent row; the remote URL appears in none of the rows checked below.
    entry.remoteURL = "git@example.com:ana/tarv.git";
    entry.lastOpened = 5;
    state.repositories.push_back(entry);
    // At 70x20 the box runs from column 1 to column 68, leaving one blank column on each side, and
    // EXPECT_ROWS below checks its 15 rows starting at row 2.
    UIFrame frame = fixtures::frame(Size{70, 20});
    WelcomeScreen::draw(frame, state);
    // The dropped ESC takes no column: "tarv[2J" is 7 columns wide and the rest of its row keeps
    // the right border in the same column as every other row.
    EXPECT_ROWS(frame, 2, {
        " ╭─ Tarv ───────────────────────────────────────────────────────────╮ ",
        " │ Pick a repository to get started                                 │ ",
        " │                                                                  │ ",
        " │ ▸ Add an existing repository…                                 ⌃O │ ",
        " │ ▸ Create a new repository…                                     n │ ",
        " │ ▸ Clone a repository…                                         ⌃N │ ",
        " │                                                                  │ ",
        " │ Recent                                                           │ ",
        " │ ◇ tarv[2J                 /home/ana/code/tarv                    │ ",
        " │                                                                  │ ",
        " │                                                                  │ ",
        " │                                                                  │ ",
        " │                                                                  │ ",
        " │ ⌃R Switch repository  ·  ⌃P Command palette  ·  q Quit           │ ",
        " ╰──────────────────────────────────────────────────────────────────╯ ",
    });
    // EXPECT_ROWS only covers rows 2 to 16; this loop scans all 20 rows of the 20-row frame,
    // margins included, so an ESC byte written anywhere fails the test. The bound 20 has to follow
    // the frame height given above.
    for (std::int64_t y = 0; y < 20; ++y) EXPECT_EQ(fixtures::row(frame, y).find('\x1b'), std::string::npos);
}

// The fields stand one column after the widest label: "Default branch"
// never touches its value.
TEST(GoldenScreensTests, OnboardingIdentityForm) {
    features::OnboardingState state;
    // The identity step is the form with name, email and default-branch fields, a credential-cache
    // checkbox and two buttons, as the golden rows show.
    state.step = features::OnboardingState::Step::identity();
    // At 70 columns the box spans columns 2 to 67, with two blank columns on each side; its 17
    // rows are checked from row 1.
    UIFrame frame = fixtures::frame(Size{70, 20});
    OnboardingScreen::draw(frame, state);
    // Labels start at column 4. "Default branch" is 14 columns wide, so it ends at column 17,
    // column 18 stays blank, and every field value starts at column 19, the shorter Name and Email
    // rows included.
    EXPECT_ROWS(frame, 1, {
        "  ╭─ Welcome to Tarv ──────────────────────────────────────────────╮  ",
        "  │ Git needs to know who you are to sign your commits.            │  ",
        "  │ It will be saved in ~/.gitconfig (git config --global).        │  ",
        "  │                                                                │  ",
        "  │ Name           Ada Lovelace                                    │  ",
        "  │                                                                │  ",
        "  │ Email          ada@example.com                                 │  ",
        "  │                                                                │  ",
        "  │ Default branch main                                            │  ",
        "  │                                                                │  ",
        "  │ ☐ Keep credentials in git's credential cache for an hour       │  ",
        "  │                                                                │  ",
        "  │                                                                │  ",
        "  │                                                                │  ",
        "  │                                                                │  ",
        "  │   Save and continue      Skip                                  │  ",
        "  ╰────────────────────────────────────────────────────────────────╯  ",
    });
    // The cursor sits at the first column of the Name field: column 19 from the label arithmetic
    // above, and row 5, because the top border is on row 1, the two explanation lines on rows 2
    // and 3, and a blank row on 4.
    EXPECT_EQ(frame.cursor, (terminal::Point{19, 5}));
}

// The device-code step of sign-in: the verification address is written into the instructions, the
// user code is spread out and centered, and the two actions share the bottom row.
TEST(GoldenScreensTests, SignInWaitingForTheCode) {
    features::SignInState state;
    // Of this DeviceCode's fields, only the code and the address appear in the rows checked below.
    state.status = features::SignInState::Status::waiting(
        core::DeviceCode{"device", "WDJB-MJHT", "https://github.com/login/device", 5, 900});
    // A 60x14 frame gives a box from column 2 to column 57 with 54 inner columns; its 11 rows are
    // checked from row 1.
    UIFrame frame = fixtures::frame(Size{60, 14});
    SignInView::draw(frame, state);
    // The code is drawn with a space between characters, so "WDJB-MJHT" (9 characters) takes 17
    // columns. Of the 54 inner columns that leaves 37, split 18 to the left and 19 to the right.
    EXPECT_ROWS(frame, 1, {
        "  ╭─ Sign in with GitHub ────────────────────────────────╮  ",
        "  │                                                      │  ",
        "  │ Open https://github.com/login/device in your browser │  ",
        "  │ and enter this code:                                 │  ",
        "  │                                                      │  ",
        "  │                  W D J B - M J H T                   │  ",
        "  │                                                      │  ",
        "  │ Waiting for you to authorize Tarv on GitHub…         │  ",
        "  │                                                      │  ",
        "  │   Copy code and open the browser ⏎      Cancel Esc   │  ",
        "  ╰──────────────────────────────────────────────────────╯  ",
    });
}

// main, marked current, is listed with ✓ under "Default branch" and topic with ⎇ under "Recent
// branches"; both footer actions, merge and rebase, name main.
TEST(GoldenScreensTests, BranchPickerWithItsFooter) {
    // An empty file list is enough here; the branches are set directly on the workspace right
    // after.
    features::AppState state = fixtures::stateWith({});
    core::Branch main;
    main.name = "main";
    main.isCurrent = true;
    core::Branch topic;
    topic.name = "topic";
    // Assigning the vector replaces whatever branches stateWith set, so the picker lists exactly
    // these two.
    state.workspace->branches = {main, topic};
    UIFrame frame = fixtures::frame(Size{60, 20});
    // The layout is made from the same 60x20 size as the frame and from the workspace's own tab
    // and focus. If the sizes differed, the picker would be placed for a screen other than the one
    // it is drawn on.
    BranchPickerView::draw(frame, state, features::BranchPickerState(),
                           WorkspaceLayout::make(Size{60, 20}, state.workspace->tab, state.workspace->focus));
    // The box spans columns 6 to 58 with one blank column on the right, and its 16 rows are
    // checked from row 2. The rule line separates the branch list from the two footer actions on
    // the last inner rows.
    EXPECT_ROWS(frame, 2, {
        "      ╭─ Branches ────────────────────────────────────────╮ ",
        "      │ Branches   Pull Requests                          │ ",
        "      │ ⌕ Filter…                            New branch   │ ",
        "      │                                                   │ ",
        "      │ Default branch                                    │ ",
        "      │  ✓ main                                           │ ",
        "      │ Recent branches                                   │ ",
        "      │  ⎇ topic                                          │ ",
        "      │                                                   │ ",
        "      │                                                   │ ",
        "      │                                                   │ ",
        "      │                                                   │ ",
        "      │ ───────────────────────────────────────────────── │ ",
        "      │   ⑂ Choose a branch to merge into main            │ ",
        "      │   ⤴ Rebase main onto another branch               │ ",
        "      ╰───────────────────────────────────────────────────╯ ",
    });
    // The cursor is on the filter row (row 4: the border is on row 2 and the tabs on row 3) at
    // column 10, just after the ⌕ glyph and its space, where "Filter…" begins.
    EXPECT_EQ(frame.cursor, (terminal::Point{10, 4}));
}

// The Changes header under a filter counts the files the list shows. A
// filter that matches no changed file: the list says that it hides both
// (which the commit button still counts and a commit takes) and how to show
// them. One that matches a file: the file, and nothing about the other.
TEST(GoldenScreensTests, AFilterOnTheChangesAt80Columns) {
    // Each case sets the UI language and the filter text and holds all 24 expected rows of the
    // 80x24 screen. Two cases use "zzz", in English and in Spanish, which matches neither file;
    // the third uses "src", which matches src/app.c but not README.md.
    const struct {
        core::Language language;
        std::string filter;
        std::vector<std::string> rows;
    } cases[] = {
        {core::Language::en, "zzz", {
            " Current repository           │ Current branch     │ ↑ Publish repository       ",
            " ▫ repo                     ▾ │ ⎇ main           ▾ │   No remote configured     ",
            "────────────────────────────────────────────────────────────────────────────────",
            " Changes 2   History                                                            ",
            " ⌕ zzz                        │                                                 ",
            " ☐ 0 changed files            │                                                 ",
            "──────────────────────────────│                                                 ",
            "                              │                                                 ",
            "  2 changed files hidden by   │                                                 ",
            "  the filter “zzz”            │                                                 ",
            "                              │                                                 ",
            "  Press / and erase the       │                                                 ",
            "  filter to show every file.  │                                                 ",
            "                              │                                                 ",
            "                              │                                                 ",
            "──────────────────────────────│                                                 ",
            " ◔ Summary (required)         │                                                 ",
            " ╭──────────────────────────╮ │                                                 ",
            " │Description               │ │                                                 ",
            " │                          │ │                                                 ",
            " │                          │ │                                                 ",
            " ╰──────────────────────────╯ │                                                 ",
            "    Commit 2 files to main    │                                                 ",
            " Tab pane · Space include · c message · ⌃P commands · ? help   main · 2 changes ",
        }},
        {core::Language::es, "zzz", {
            " Repositorio actual           │ Rama actual        │ ↑ Publicar repositorio     ",
            " ▫ repo                     ▾ │ ⎇ main           ▾ │   Sin remoto configurado   ",
            "────────────────────────────────────────────────────────────────────────────────",
            " Cambios 2   Historial                                                          ",
            " ⌕ zzz                        │                                                 ",
            " ☐ 0 archivos cambiados       │                                                 ",
            "──────────────────────────────│                                                 ",
            "                              │                                                 ",
            "  2 archivos cambiados        │                                                 ",
            "  ocultos por el filtro       │                                                 ",
            "  «zzz»                       │                                                 ",
            "                              │                                                 ",
            "  Pulsa / y borra el filtro   │                                                 ",
            "  para ver todos los          │                                                 ",
            "  archivos.                   │                                                 ",
            "──────────────────────────────│                                                 ",
            " ◔ Resumen (obligatorio)      │                                                 ",
            " ╭──────────────────────────╮ │                                                 ",
            " │Descripción               │ │                                                 ",
            " │                          │ │                                                 ",
            " │                          │ │                                                 ",
            " ╰──────────────────────────╯ │                                                 ",
            "   Commit 2 archivos a main   │                                                 ",
            " Tab panel · Space incluir · ⌃P comandos · ? ayuda             main · 2 cambios ",
        }},
        {core::Language::en, "src", {
            " Current repository           │ Current branch     │ ↑ Publish repository       ",
            " ▫ repo                     ▾ │ ⎇ main           ▾ │   No remote configured     ",
            "────────────────────────────────────────────────────────────────────────────────",
            " Changes 2   History                                                            ",
            " ⌕ src                        │                                                 ",
            " ☑ 1 changed file             │                                                 ",
            "──────────────────────────────│                                                 ",
            " ☑ src/app.c                ◼ │                                                 ",
            "                              │                                                 ",
            "                              │                                                 ",
            "                              │                                                 ",
            "                              │                                                 ",
            "                              │                                                 ",
            "                              │                                                 ",
            "                              │                                                 ",
            "──────────────────────────────│                                                 ",
            " ◔ Summary (required)         │                                                 ",
            " ╭──────────────────────────╮ │                                                 ",
            " │Description               │ │                                                 ",
            " │                          │ │                                                 ",
            " │                          │ │                                                 ",
            " ╰──────────────────────────╯ │                                                 ",
            "    Commit 2 files to main    │                                                 ",
            " Tab pane · Space include · c message · ⌃P commands · ? help   main · 2 changes ",
        }},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE labels failures with the filter only. Both "zzz" cases carry the same
        // label, so the language of a failing case has to be read from its expected rows.
        SCOPED_TRACE(c.filter);
        // Two changed files, src/app.c and README.md, in a fresh state for each case, so a filter
        // set by one case is gone in the next.
        features::AppState state = fixtures::stateWith({fixtures::file("src/app.c"), fixtures::file("README.md")});
        // ws is a reference into state's workspace, so the filter set next is the one that both
        // state and ws hand to WorkspaceScreen::draw.
        auto& ws = *state.workspace;
        // setText replaces the filter's whole text with the case's filter.
        ws.changes.filter.setText(c.filter);
        UIFrame frame = fixtures::frame(Size{80, 24});
        // The language is set on the frame, not in the state, and before draw. The same state
        // yields English or Spanish rows depending on this field alone.
        frame.language = c.language;
        // The layout comes from the same 80x24 size as the frame and from the workspace's current
        // tab and focus. The goldens expect 30 columns of list, the │ at column 30, and 49 columns
        // to its right.
        WorkspaceScreen::draw(frame, state, ws, WorkspaceLayout::make(Size{80, 24}, ws.tab, ws.focus));
        // Rows are checked from row 0, which covers the whole screen. Under "zzz" the tab still
        // reads "Changes 2" and the button "Commit 2 files", while the header counts 0 files
        // shown. Under "src" the header counts 1 and only src/app.c is listed, with nothing said
        // about README.md.
        EXPECT_ROWS(frame, 0, c.rows);
    }
}

// git refused the credentials: the advice's command stands whole on its own
// line, to be copied as it is; on a screen narrower than the command it
// goes on in the next line rather than being cut.
TEST(GoldenScreensTests, AFailedSignInKeepsItsCommandWhole) {
    // Each case pairs a language and a frame size with the row where the dialog begins and with
    // its expected rows. At 80x24 the box has 13 rows, which leaves 11 free: 5 above and 6 below.
    // At 50x24 it has 15 rows, which leaves 9: 4 above and 5 below.
    const struct {
        core::Language language;
        Size size;
        std::int64_t top;
        std::vector<std::string> rows;
    } cases[] = {
        {core::Language::en, Size{80, 24}, 5, {
            "    ╭─ Could not sync ─────────────────────────────────────────────────────╮    ",
            "    │                                                                      │    ",
            "    │ Authentication failed. Use a personal access token (not your         │    ",
            "    │ password) or set up a credential helper:                             │    ",
            "    │ git config --global credential.helper 'cache --timeout=3600'         │    ",
            "    │                                                                      │    ",
            "    │ remote: Invalid username or password.                                │    ",
            "    │                                                                      │    ",
            "    │                                                                      │    ",
            "    │   Sign in with GitHub 1                                              │    ",
            "    │                                                                      │    ",
            "    │   Close ⏎                                                            │    ",
            "    ╰──────────────────────────────────────────────────────────────────────╯    ",
        }},
        {core::Language::es, Size{80, 24}, 5, {
            "    ╭─ No se pudo sincronizar ─────────────────────────────────────────────╮    ",
            "    │                                                                      │    ",
            "    │ No se pudo autenticar. Usa un token de acceso personal (no tu        │    ",
            "    │ contraseña) o configura un asistente de credenciales:                │    ",
            "    │ git config --global credential.helper 'cache --timeout=3600'         │    ",
            "    │                                                                      │    ",
            "    │ remote: Invalid username or password.                                │    ",
            "    │                                                                      │    ",
            "    │                                                                      │    ",
            "    │   Iniciar sesión con GitHub 1                                        │    ",
            "    │                                                                      │    ",
            "    │   Cerrar ⏎                                                           │    ",
            "    ╰──────────────────────────────────────────────────────────────────────╯    ",
        }},
        {core::Language::en, Size{50, 24}, 4, {
            "  ╭─ Could not sync ───────────────────────────╮  ",
            "  │                                            │  ",
            "  │ Authentication failed. Use a personal      │  ",
            "  │ access token (not your password) or set up │  ",
            "  │ a credential helper:                       │  ",
            "  │ git config --global credential.helper 'cac │  ",
            "  │ he --timeout=3600'                         │  ",
            "  │                                            │  ",
            "  │ remote: Invalid username or password.      │  ",
            "  │                                            │  ",
            "  │                                            │  ",
            "  │   Sign in with GitHub 1                    │  ",
            "  │                                            │  ",
            "  │   Close ⏎                                  │  ",
            "  ╰────────────────────────────────────────────╯  ",
        }},
        {core::Language::es, Size{50, 24}, 4, {
            "  ╭─ No se pudo sincronizar ───────────────────╮  ",
            "  │                                            │  ",
            "  │ No se pudo autenticar. Usa un token de     │  ",
            "  │ acceso personal (no tu contraseña) o       │  ",
            "  │ configura un asistente de credenciales:    │  ",
            "  │ git config --global credential.helper 'cac │  ",
            "  │ he --timeout=3600'                         │  ",
            "  │                                            │  ",
            "  │ remote: Invalid username or password.      │  ",
            "  │                                            │  ",
            "  │                                            │  ",
            "  │   Iniciar sesión con GitHub 1              │  ",
            "  │                                            │  ",
            "  │   Cerrar ⏎                                 │  ",
            "  ╰────────────────────────────────────────────╯  ",
        }},
    };
    for (const auto& c : cases) {
        UIFrame frame = fixtures::frame(c.size);
        // The language goes on the frame before the dialog is drawn; the message itself is built
        // identically in every case.
        frame.language = c.language;
        // The title and body are core::Text values built the same way in every case, yet the rows
        // come out in English or Spanish, so they are turned into words when drawn. The one fix,
        // signIn, becomes the "Sign in with GitHub 1" action above Close.
        features::Overlay::Message message{core::Text::syncFailedTitle(),
                                           core::Text::remoteFailure(core::RemoteFailure::authenticationFailed()),
                                           {core::FailureFix::signIn()}};
        // The detail is drawn as its own paragraph after a blank line and is not translated: both
        // languages show the same English line.
        message.detail = "remote: Invalid username or password.";
        // At 80 columns the box has 68 columns for text, and the 60-column command fits on one
        // line. At 50 it has 42: the command breaks after "'cac" at exactly 42 columns, and the
        // remaining 18, "he --timeout=3600'", go on the next line instead of being cut. The prose
        // around it, by contrast, wraps at spaces.
        DialogViews::message(frame, message);
        // Each case has its own first row because the box height changes with the wrapping: 13
        // rows at 80 columns and 15 at 50.
        EXPECT_ROWS(frame, c.top, c.rows);
    }
}

// The help at 80x24 fills its box before it scrolls (its first page and its
// last). The key column is 12 wide: keys of one description that do not fit
// go on in the next row with no description.
TEST(GoldenScreensTests, HelpAt80x24) {
    // Each language has two pages of expected rows: the first page, drawn with the default help
    // state, and the last page, after scrolling to the end.
    const struct {
        core::Language language;
        std::vector<std::string> top;
        std::vector<std::string> bottom;
    } cases[] = {
        {core::Language::en, {
            " ╭─ Keyboard shortcuts ───────────────────────────────────────────────────────╮ ",
            " │ General                                                                    ┃ ",
            " │ 1            Go to Changes                                                 ┃ ",
            " │ 2            Go to History                                                 ┃ ",
            " │ Tab ⇧Tab     Next / previous pane                                          ┃ ",
            " │ s            Sync (Fetch / Pull / Push)                                    ┃ ",
            " │ ⌃P           Command palette                                               ┃ ",
            " │ ⌃S           Commit                                                        ┃ ",
            " │ ⌃R           Switch repository                                             ┃ ",
            " │ ⌃B           Switch branch                                                 │ ",
            " │ n            New branch…                                                   │ ",
            " │ u            Undo                                                          │ ",
            " │ c            Write the commit message                                      │ ",
            " │ r            Refresh                                                       │ ",
            " │ o            Open in editor                                                │ ",
            " │ v            Open with Vim / Vi                                            │ ",
            " │ |            Toggle split (side by side) diff                              │ ",
            " │ y            Copy path                                                     │ ",
            " │ ?            Help and shortcuts                                            │ ",
            " │ q            Quit                                                          │ ",
            " │ ⌃Z           Suspend to the shell                                          │ ",
            " ╰────────────────────────────────────────────────────────────────────────────╯ ",
        },
         {
            " ╭─ Keyboard shortcuts ───────────────────────────────────────────────────────╮ ",
            " │ Diff                                                                       │ ",
            " │ ↑↓ PgUp PgDn Move through lists                                            │ ",
            " │ ⌃U ⌃D End                                                                  │ ",
            " │ Home ←→      Scroll the diff                                               │ ",
            " │ [ ]          Previous / next hunk                                          │ ",
            " │ Esc          Back to the list                                              │ ",
            " │ m            Conflict: keep change A (current)                             │ ",
            " │ t            Conflict: keep change B (incoming)                            │ ",
            " │ b            Conflict: keep both changes                                   │ ",
            " │ ⏎            Mark the file as resolved                                     │ ",
            " │ Space        Include or exclude the cursor line                            │ ",
            " │ x            Include or exclude the whole hunk                             │ ",
            " │ a            Include or exclude from commit                                ┃ ",
            " │ Mouse                                                                      ┃ ",
            " │ ·            Click: select or activate                                     ┃ ",
            " │ ·            Double click: open in editor                                  ┃ ",
            " │ ·            Right click: actions menu                                     ┃ ",
            " │ ·            Wheel: scrolls the pane under the pointer (Shift:             ┃ ",
            " │              horizontal)                                                   ┃ ",
            " │ ·            To select terminal text hold Shift                            ┃ ",
            " ╰────────────────────────────────────────────────────────────────────────────╯ ",
        }},
        {core::Language::es, {
            " ╭─ Atajos de teclado ────────────────────────────────────────────────────────╮ ",
            " │ General                                                                    ┃ ",
            " │ 1            Ir a Cambios                                                  ┃ ",
            " │ 2            Ir a Historial                                                ┃ ",
            " │ Tab ⇧Tab     Siguiente / anterior panel                                    ┃ ",
            " │ s            Sincronizar (Fetch / Pull / Push)                             ┃ ",
            " │ ⌃P           Paleta de comandos                                            ┃ ",
            " │ ⌃S           Hacer commit                                                  ┃ ",
            " │ ⌃R           Cambiar de repositorio                                        ┃ ",
            " │ ⌃B           Cambiar de rama                                               │ ",
            " │ n            Nueva rama…                                                   │ ",
            " │ u            Deshacer                                                      │ ",
            " │ c            Escribir el mensaje del commit                                │ ",
            " │ r            Actualizar                                                    │ ",
            " │ o            Abrir en el editor                                            │ ",
            " │ v            Abrir con Vim / Vi                                            │ ",
            " │ |            Alternar diff dividido (lado a lado)                          │ ",
            " │ y            Copiar ruta                                                   │ ",
            " │ ?            Ayuda y atajos                                                │ ",
            " │ q            Salir                                                         │ ",
            " │ ⌃Z           Suspender a la shell                                          │ ",
            " ╰────────────────────────────────────────────────────────────────────────────╯ ",
        },
         {
            " ╭─ Atajos de teclado ────────────────────────────────────────────────────────╮ ",
            " │ Diff                                                                       │ ",
            " │ ↑↓ PgUp PgDn Moverse por listas                                            │ ",
            " │ ⌃U ⌃D End                                                                  │ ",
            " │ Home ←→      Desplazar el diff                                             │ ",
            " │ [ ]          Hunk anterior / siguiente                                     │ ",
            " │ Esc          Volver a la lista                                             │ ",
            " │ m            Conflicto: quedarse con el cambio A (actual)                  │ ",
            " │ t            Conflicto: quedarse con el cambio B (entrante)                │ ",
            " │ b            Conflicto: conservar ambos cambios                            │ ",
            " │ ⏎            Marcar el archivo como resuelto                               │ ",
            " │ Space        Incluir o excluir la línea del cursor                         │ ",
            " │ x            Incluir o excluir todo el hunk                                │ ",
            " │ a            Incluir o excluir en el commit                                ┃ ",
            " │ Ratón                                                                      ┃ ",
            " │ ·            Clic: seleccionar o activar                                   ┃ ",
            " │ ·            Doble clic: abrir en el editor                                ┃ ",
            " │ ·            Clic derecho: menú de acciones                                ┃ ",
            " │ ·            Rueda: desplaza el panel bajo el puntero (Shift:              ┃ ",
            " │              horizontal)                                                   ┃ ",
            " │ ·            Para seleccionar texto del terminal mantén Mayús              ┃ ",
            " ╰────────────────────────────────────────────────────────────────────────────╯ ",
        }},
    };
    // Each language gets its own fresh frame, so viewport numbers from one case are not reused by
    // the next.
    for (const auto& c : cases) {
        // The offset below reads frame.viewports after the first draw, so both draws share this
        // frame and must run in this order.
        UIFrame frame = fixtures::frame(Size{80, 24});
        frame.language = c.language;
        // Drawn with no help state, the list starts at its first line, and the box shows 20 lines
        // between the borders on rows 1 and 22.
        HelpView::draw(frame);
        EXPECT_ROWS(frame, 1, c.top);
        features::Overlay::Help end;
        // Total help lines minus the rows the box shows gives the offset that puts the last line
        // on the box's bottom row. Both numbers are read from frame.viewports as the draw above
        // left them.
        end.list.offset = frame.viewports.helpLines - frame.viewports.picker;
        // Between the two pages the scroll thumb ┃ moves from the top eight rows of the right
        // border to the bottom eight.
        HelpView::draw(frame, end);
        // The key column is 12 wide: "↑↓ PgUp PgDn" fills it exactly, so "⌃U ⌃D End", more keys
        // for moving through lists, goes on a row of its own with no description. The wheel
        // description is too long for its row, so it wraps onto a row with an empty key column.
        EXPECT_ROWS(frame, 1, c.bottom);
    }
}

}  // namespace
}  // namespace tarv::ui
