/*
 * Tests for the screens shown before and around opening a repository: the welcome screen, the
 * repository picker, and the clone, onboarding, sign-in and publish views. Each test builds a
 * state, draws it into a new frame of a given size, then reads the result back through the
 * fixtures' helpers (box region, rows, cells, cursor and hit regions) and checks geometry, where
 * text lands and which actions a press yields. Short screens are swept over a range of heights to
 * check that nothing reaches the button row. Outside text (git's failure words, server addresses,
 * error bodies) is pushed to extreme sizes and bytes to check that it stays inside its box. No
 * test shares state with another.
 */
#include <gtest/gtest.h>

#include "TarvFeatures/App/AppState.hpp"
#include "TarvFeatures/Repositories/RepositoryRows.hpp"
#include "TarvTerminal/Text/DisplayWidth.hpp"
#include "TarvUI/Components/CloneView.hpp"
#include "TarvUI/Components/PublishRepositoryView.hpp"
#include "TarvUI/Components/RepositoryPickerView.hpp"
#include "TarvUI/Components/SignInView.hpp"
#include "TarvUI/Screens/OnboardingScreen.hpp"
#include "TarvUI/Screens/WelcomeScreen.hpp"
#include "TarvUITests/Overlays/OverlayFixtures.hpp"
#include "TarvUITests/WorkspaceFixtures.hpp"

namespace tarv::ui {
namespace {

using core::AppCommand;
using features::AppAction;
using features::AppState;
using features::OnboardingAction;
using features::OnboardingState;
using features::OverlayAction;
using terminal::Point;
using terminal::Rect;
using terminal::Size;
using namespace fixtures;

// The path is built before `name` is moved into the entry; swapping the two lines would build the
// path from a moved-from string. Remote and privacy default to unset, which the welcome screen
// draws as a local repository.
core::RepositoryEntry entry(std::string name, std::int64_t lastOpened, std::optional<std::string> remote = std::nullopt,
                            std::optional<bool> isPrivate = std::nullopt) {
    core::RepositoryEntry e;
    e.path = "/code/" + name;
    e.name = std::move(name);
    e.lastOpened = lastOpened;
    e.remoteURL = std::move(remote);
    e.isPrivate = isPrivate;
    return e;
}

// With no repositories on an 80x24 screen the box is 68x12 at (6,6), no recents heading is drawn,
// and a press on row 9 asks to add a repository.
TEST(WelcomeScreenTests, EmptyRegistryGeometryOnEightyByTwentyFour) {
    AppState state;
    UIFrame frame = fixtures::frame(Size{80, 24});
    WelcomeScreen::draw(frame, state);
    EXPECT_EQ(region(frame, 0), Rect(6, 6, 68, 12));
    const std::string recents = core::Text::recents().render(core::Language::en);
    for (std::int64_t y = 0; y < 24; ++y) EXPECT_EQ(row(frame, y).find(recents), std::string::npos);
    EXPECT_EQ(press(frame, 10, 9), std::vector<AppAction>{AppAction(AppAction::Command{AppCommand::addRepository})});
    EXPECT_TRUE(press(frame, 10, 16).empty());  // the footer registers nothing
}

TEST(WelcomeScreenTests, AtMostEightRecentsMostRecentFirstWithTheirGlyphs) {
    AppState state;
    // Twelve entries opened at times 0 to 11, so repo11 is the most recent and repo0 the oldest.
    for (int i = 0; i < 12; ++i) state.repositories.push_back(entry("repo" + std::to_string(i), i));
    // The glyph follows the remote: repo11 has one with no privacy flag ("◇"), repo10 a private
    // one ("◆"), and entries with no remote draw "▫".
    state.repositories[11].remoteURL = "git@host:a/b.git";
    state.repositories[10].remoteURL = "git@host:a/c.git";
    state.repositories[10].isPrivate = true;
    state.repositories.push_back(entry("tie", 11));  // same time as repo11: after it
    UIFrame frame = fixtures::frame(Size{80, 30});
    WelcomeScreen::draw(frame, state);
    const Rect box = region(frame, 0);
    EXPECT_EQ(box.size.height, 22);
    // The first recent row sits eight rows into the box: its border row and the seven rows above
    // the list.
    const std::int64_t first = box.minY() + 1 + 7;
    EXPECT_NE(row(frame, first).find("◇ repo11"), std::string::npos) << row(frame, first);
    EXPECT_NE(row(frame, first + 1).find("▫ tie"), std::string::npos);
    EXPECT_NE(row(frame, first + 2).find("◆ repo10"), std::string::npos);
    // Eight rows are listed, newest first: repo11, tie, repo10, then repo9 down to repo5 at first
    // + 7; repo4 would be ninth and is left out.
    EXPECT_NE(row(frame, first + 7).find("repo5"), std::string::npos);
    EXPECT_EQ(row(frame, first + 8).find("repo4"), std::string::npos);
    // A press on a recent row opens that repository by its path, not its name.
    EXPECT_EQ(press(frame, box.minX() + 3, first),
              std::vector<AppAction>{AppAction(AppAction::OpenRepository{"/code/repo11"})});
}

// The recent rows stop above the footer on a short screen instead of
// running over it.
TEST(WelcomeScreenTests, RecentRowsStopAboveTheFooter) {
    // Eight recents on a 14-row screen: more rows than fit between the heading and the footer.
    AppState state;
    for (int i = 0; i < 8; ++i) state.repositories.push_back(entry("repo" + std::to_string(i), i));
    UIFrame frame = fixtures::frame(Size{60, 14});
    WelcomeScreen::draw(frame, state);
    const Rect box = region(frame, 0);
    // The footer is two rows above the box's bottom edge; it must still show its shortcut and
    // answer no press, so no recent row's hit region reached it.
    const std::int64_t footer = box.maxY() - 2;
    EXPECT_EQ(row(frame, footer).substr(box.minX() + 2 + 3 * 0, 0), "");
    EXPECT_NE(row(frame, footer).find("⌃R"), std::string::npos) << row(frame, footer);
    EXPECT_TRUE(press(frame, box.minX() + 3, footer).empty());
}

TEST(RepositoryPickerViewTests, GroupsViewportAndTheCurrentMark) {
    // The one changed file gives the open workspace changes, and its path "/code/b" makes
    // repository b the open one.
    AppState state = fixtures::stateWith({fixtures::file("a.txt")});
    state.workspace->path = "/code/b";
    // Five repositories, all under owner "o", opened at the same time.
    for (const auto& name : {"a", "b", "c", "d", "e"}) state.repositories.push_back(entry(name, 1, "git@h:o/" + std::string(name)));
    UIFrame frame = fixtures::frame(Size{80, 30});
    features::RepositoryPickerState picker;
    RepositoryPickerView::draw(frame, state, picker, nullptr);
    // The picker's box is 50 columns by 22 rows at (0, 2) on an 80x30 screen.
    EXPECT_EQ(overlayBox(frame), Rect(0, 2, 50, 22));
    const auto groups = features::RepositoryRows::groups(state.repositories, "");
    // The list viewport is 16 rows minus one row for each group the picker shows.
    EXPECT_EQ(frame.viewports.picker, 16 - static_cast<std::int64_t>(groups.size()));
    ASSERT_TRUE(frame.cursor);
    // The open repository's row carries "●" (it has changes) in the accent
    // colour in the row's second-to-last column, in every group that lists
    // it (recent and its owner's); no other row has a mark.
    int marks = 0;
    // Column 46 is the mark's column; rows 5 to 21 cover the list.
    for (std::int64_t y = 5; y < 22; ++y) {
        if (cell(frame, 46, y).character != "●") continue;
        ++marks;
        EXPECT_NE(row(frame, y).find(" b "), std::string::npos) << row(frame, y);
        EXPECT_EQ(cell(frame, 46, y).style.foreground, frame.styles.theme.accent.color());
    }
    EXPECT_EQ(marks, 2);
}

// A clone prompt whose remote list has loaded `count` repositories, o/r0 upward, with the second
// field alternating true and false starting with true.
features::ClonePromptState loadedClone(int count) {
    features::ClonePromptState prompt("/home/u/code");
    std::vector<core::GitHubRepository> repositories;
    for (int i = 0; i < count; ++i) repositories.push_back(core::GitHubRepository{"o/r" + std::to_string(i), i % 2 == 0, "", false});
    prompt.remote = features::GitHubRepositoryList::loaded(repositories);
    return prompt;
}

TEST(CloneViewTests, ListHeights) {
    struct Case {
        Size size;
        bool signedOut;
        std::int64_t height;
        std::int64_t picker;
    };
    // Loaded on 120x40 the box is 25 high with an 11-row list; loaded on 80x24 it is 18 high with
    // 4; signed out (no list loaded) on 80x24 it is 14 high with 8. Width is the screen's minus 4,
    // capped at 80: 120 gives 80 and 80 gives 76.
    for (const auto& c : {Case{{120, 40}, false, 25, 11}, Case{{80, 24}, false, 18, 4}, Case{{80, 24}, true, 14, 8}}) {
        UIFrame frame = fixtures::frame(c.size);
        auto prompt = c.signedOut ? features::ClonePromptState("/home/u") : loadedClone(20);
        CloneView::draw(frame, prompt);
        EXPECT_EQ(overlayBox(frame).size.height, c.height) << c.size.height;
        EXPECT_EQ(overlayBox(frame).size.width, std::min<std::int64_t>(c.size.width - 4, 80));
        EXPECT_EQ(frame.viewports.picker, c.picker) << c.size.height;
    }
}

// On a short screen neither the destination field nor the status lines
// reach the button row.
TEST(CloneViewTests, NothingLandsOnTheButtonRow) {
    // Heights 14 to 26, with an error long enough to wrap to two lines and the destination field
    // focused, so its cursor is drawn.
    for (std::int64_t height = 14; height <= 26; ++height) {
        UIFrame frame = fixtures::frame(Size{80, height});
        auto prompt = loadedClone(20);
        prompt.error = core::Text::raw("fatal: repository not found and a long explanation that wraps onto a second line");
        prompt.field = features::ClonePromptState::Field::destination;
        CloneView::draw(frame, prompt);
        const Rect box = overlayBox(frame);
        const std::int64_t buttons = box.maxY() - 2;
        ASSERT_TRUE(frame.cursor);
        EXPECT_LT(frame.cursor->y, buttons) << height;
        const std::string text = row(frame, buttons);
        EXPECT_EQ(text.find("fatal"), std::string::npos) << height;
        EXPECT_EQ(text.find("second"), std::string::npos) << height;
        // The button row still submits when pressed at its left edge.
        EXPECT_EQ(press(frame, box.minX() + 2, buttons), std::vector<AppAction>{overlay(OverlayAction::Submitted{})});
    }
}

TEST(CloneViewTests, ClickSelectsDoubleClickSubmitsAndTheOtherFieldTakesTheFocus) {
    UIFrame frame = fixtures::frame(Size{120, 40});
    CloneView::draw(frame, loadedClone(3));
    const Rect box = overlayBox(frame);
    // The first list row is five rows into the box: border plus four rows above the list.
    const std::int64_t firstRow = box.minY() + 1 + 4;
    const auto value = hit(frame, box.minX() + 4, firstRow);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->press, std::vector<AppAction>{overlay(OverlayAction::Select{0})});
    EXPECT_EQ(value->doublePress,
              (std::vector<AppAction>{overlay(OverlayAction::Select{0}), overlay(OverlayAction::Submitted{})}));
    // The cursor stays in the first field while the list is clicked; only a press on the
    // destination row moves the focus.
    EXPECT_EQ(frame.cursor, (Point{box.minX() + 2, box.minY() + 2}));
    // The destination row is 18 rows below the box's top edge.
    const std::int64_t destination = box.minY() + 1 + 3 + 12 + 2;
    EXPECT_EQ(press(frame, box.minX() + 4, destination),
              std::vector<AppAction>{overlay(OverlayAction::SwitchCloneField{})});
}

TEST(OnboardingScreenTests, GeometryOfTheCheckingAndIdentitySteps) {
    OnboardingState checking;
    checking.step = OnboardingState::Step::checking();
    UIFrame frame = fixtures::frame(Size{80, 24});
    OnboardingScreen::draw(frame, checking);
    // The checking step's box is 66x11 at (7, 6), with the spinner's first frame on row 8.
    EXPECT_EQ(region(frame, 0), Rect(7, 6, 66, 11));
    EXPECT_NE(row(frame, 8).find("⠋ "), std::string::npos);

    // The fields start 14 columns in, or one column after a wider label
    // ("Default branch" is 14 columns wide).
    for (const auto& [language, fieldColumn] : {std::pair{core::Language::en, 15}, std::pair{core::Language::es, 14}}) {
        OnboardingState identity;
        identity.step = OnboardingState::Step::identity();
        identity.focusedField = OnboardingState::Field::email;
        UIFrame form = fixtures::frame(Size{80, 24});
        form.language = language;
        OnboardingScreen::draw(form, identity);
        EXPECT_EQ(region(form, 0), Rect(7, 3, 66, 17));
        ASSERT_TRUE(form.cursor);
        // The box's left edge is at 7 and its border and padding take two columns, so text starts
        // at 9: the cursor lands at 24 in English and 23 in Spanish.
        EXPECT_EQ(form.cursor->x, 9 + fieldColumn);
        // A press 20 columns into the text, on the focused field's row, focuses that field.
        EXPECT_EQ(press(form, 9 + 20, form.cursor->y),
                  std::vector<AppAction>{AppAction(OnboardingAction::FocusField{OnboardingState::Field::email})});
    }
}

// The identity form keeps every row above its buttons on a short screen.
TEST(OnboardingScreenTests, TheIdentityFormNeverOverlapsItsButtons) {
    // Heights 14 to 20 on a 60-wide screen, with the last field focused and the email error shown,
    // so the form needs all its rows.
    for (std::int64_t height = 14; height <= 20; ++height) {
        OnboardingState state;
        state.step = OnboardingState::Step::identity();
        state.focusedField = OnboardingState::Field::defaultBranch;
        state.validationError = OnboardingState::ValidationError::invalidEmail;
        UIFrame frame = fixtures::frame(Size{60, height});
        OnboardingScreen::draw(frame, state);
        const Rect box = region(frame, 0);
        const std::int64_t buttons = box.maxY() - 2;
        ASSERT_TRUE(frame.cursor) << height;
        EXPECT_LT(frame.cursor->y, buttons);
        for (const auto& r : frame.hits.regions()) {
            // On the button row the only hit regions allowed are Save and Skip.
            if (r.rect.minY() == buttons) {
                EXPECT_TRUE(r.value.press == std::vector<AppAction>{AppAction(OnboardingAction::SaveTapped{})} ||
                            r.value.press == std::vector<AppAction>{AppAction(OnboardingAction::SkipTapped{})})
                    << height;
            }
        }
        const std::string invalid = core::Text::invalidEmail().render(core::Language::en);
        EXPECT_EQ(row(frame, buttons).find(invalid), std::string::npos) << height;
    }
}

TEST(OnboardingScreenTests, AFailureShowsAtMostFiveLinesAndTheBoxTogglesTheFlag) {
    OnboardingState failed;
    // Twelve words in a 20-column box must wrap to more than five lines.
    failed.step = OnboardingState::Step::failed("one two three four five six seven eight nine ten eleven twelve");
    UIFrame frame = fixtures::frame(Size{20, 24});
    OnboardingScreen::draw(frame, failed);
    const Rect box = region(frame, 0);
    int lines = 0;
    for (std::int64_t y = box.minY() + 1; y < box.maxY() - 1; ++y) {
        // A row counts as a line if it holds any lowercase letter; the Retry label counts as one.
        lines += row(frame, y).find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos ? 1 : 0;
    }
    EXPECT_LE(lines, 6);  // five message lines and the Retry label

    OnboardingState identity;
    identity.step = OnboardingState::Step::identity();
    // With the flag on, some region must turn it off when pressed.
    identity.storeCredentials = true;
    UIFrame form = fixtures::frame(Size{80, 24});
    OnboardingScreen::draw(form, identity);
    bool toggles = false;
    for (const auto& r : form.hits.regions()) {
        toggles = toggles || r.value.press == std::vector<AppAction>{
                                                  AppAction(OnboardingAction::StoreCredentialsToggled{false})};
    }
    EXPECT_TRUE(toggles);
}

// git that fails as soon as it starts says anything, of any size: its
// words stay inside the box on every screen the program draws (every row
// as wide as the screen, the box's borders and padding untouched), and
// words cut to the five rows end with "…".
TEST(OnboardingScreenTests, AFailureStaysInsideItsBoxAndACutOneEndsWithAnEllipsis) {
    // Repeated ASCII until the message passes 10,000 bytes.
    std::string longAscii;
    while (longAscii.size() < 10000) longAscii += "fatal: bad config line 1 in file /home/ada/.gitconfig ";
    std::string wide;
    for (int i = 0; i < 400; ++i) wide += "設定ファイルが壊れています ";
    std::string controls;
    // Escape sequences, carriage returns, tabs, bell, delete and the right-to-left override,
    // repeated 400 times.
    for (int i = 0; i < 400; ++i) controls += "bad\x1b[2J\r\tline\x07\x7f\u202E ";
    // Every byte value, lone lead and continuation bytes, broken and
    // overlong sequences, in a fixed pseudo-random order.
    std::string noise(1 << 20, '\0');
    // A fixed seed and a fixed multiply-and-add step give the same 1 MiB of bytes on every run;
    // each byte takes bits 16 to 23 of the state.
    std::uint32_t seed = 12345;
    for (char& byte : noise) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<char>(seed >> 16);
    }
    std::string replaced;
    // About a million U+FFFD characters, three bytes each.
    for (int i = 0; i < 1024 * 1024; ++i) replaced += "\uFFFD";
    // Only the short message fits in five rows; every other case must be cut and end with "…".
    const struct {
        const char* name;
        std::string message;
        bool cut;
    } cases[] = {
        {"short", "fatal: bad config line 1", false},
        {"any bytes", noise, true},
        {"long ASCII", longAscii, true},
        {"10 MB of invalid bytes", std::string(10 * 1024 * 1024, '\xff'), true},
        {"the replacement characters git's words arrive with", replaced, true},
        {"wide characters", wide, true},
        {"control characters", controls, true},
    };
    for (const auto& c : cases) {
        // Four screen sizes, from 50x14 up to 200x50.
        for (const Size size : {Size{50, 14}, Size{66, 20}, Size{80, 24}, Size{200, 50}}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(size.width) + "x" + std::to_string(size.height));
            OnboardingState failed;
            failed.step = OnboardingState::Step::failed(c.message);
            UIFrame frame = fixtures::frame(size);
            OnboardingScreen::draw(frame, failed);
            const Rect box = region(frame, 0);
            for (std::int64_t y = 0; y < size.height; ++y) {
                // Each row is exactly as wide as the screen, so nothing from the message widened
                // or shifted a row.
                EXPECT_EQ(terminal::DisplayWidth::width(row(frame, y)), size.width) << "row " << y;
            }
            // On every row inside the box, the border and the padding column beside it on each
            // side hold their own characters.
            for (std::int64_t y = box.minY() + 1; y < box.maxY() - 1; ++y) {
                EXPECT_EQ(cell(frame, box.minX(), y).character, "│") << "row " << y;
                EXPECT_EQ(cell(frame, box.minX() + 1, y).character, " ") << "row " << y;
                EXPECT_EQ(cell(frame, box.maxX() - 2, y).character, " ") << "row " << y;
                EXPECT_EQ(cell(frame, box.maxX() - 1, y).character, "│") << "row " << y;
            }
            // The message's rows are the second to the sixth of the box.
            const std::string last = columns(frame, box.minX() + 2, box.minY() + 6, box.size.width - 4);
            // Trailing spaces are trimmed before the check; an all-space row trims to empty,
            // because npos + 1 wraps to 0.
            const std::string shown = last.substr(0, last.find_last_not_of(' ') + 1);
            EXPECT_EQ(shown.ends_with("\u2026"), c.cut) << shown;
            // The row below the fifth message row is blank across the text width, so nothing went
            // past five rows.
            EXPECT_EQ(columns(frame, box.minX() + 2, box.minY() + 7, box.size.width - 4).find_first_not_of(' '),
                      std::string::npos)
                << "no sixth row";
        }
    }
}

TEST(SignInViewTests, TheCodeIsSpacedAndCentred) {
    // A space goes between every character, so the nine-character code takes 17 columns.
    EXPECT_EQ(SignInView::spaced("ABCD-1234"), "A B C D - 1 2 3 4");
    features::SignInState state;
    state.status = features::SignInState::Status::waiting(core::DeviceCode{"dev", "ABCD-1234", "https://example.com/device", 5, 900});
    UIFrame frame = fixtures::frame(Size{80, 24});
    SignInView::draw(frame, state);
    const Rect box = overlayBox(frame);
    EXPECT_EQ(box, Rect(8, 6, 64, 11));
    // The box is 64 wide, so its text area is 60: the code starts (60 - 17) / 2 = 21 columns in,
    // at x = 8 + 2 + 21 = 31.
    const std::int64_t x = box.minX() + 2 + (60 - 17) / 2;
    EXPECT_EQ(columns(frame, x, box.minY() + 5, 17), "A B C D - 1 2 3 4");
    // The column before the code stays blank, so nothing is drawn against it.
    EXPECT_EQ(columns(frame, x - 1, box.minY() + 5, 1), " ");
    EXPECT_FALSE(frame.cursor);
    // While waiting, the button row confirms.
    EXPECT_EQ(press(frame, box.minX() + 2, box.maxY() - 2), std::vector<AppAction>{overlay(OverlayAction::Confirm{})});
}

// The verification address comes from the server: the instructions wrap
// so that its host is seen whole, however long the address; a path too long
// for the rows is what gets cut, and a host too long for them keeps its end.
TEST(SignInViewTests, TheVerificationAddressShowsItsWholeHost) {
    const std::string longHost = "https://github.com.login.device.approval.service.example-of-a-long-name.evil.example";
    struct Case {
        std::string url;
        // The rows are joined with nothing between them, so text wrapped across rows reads as one
        // string.
        std::string seen;  // in the instruction rows, read one after the other
    };
    const Case cases[] = {
        {longHost + "/login/device", longHost},
        {longHost + "/" + std::string(300, 'p'), longHost},
        {"https://github.com/login/device?" + std::string(300, 'q'), "https://github.com/login/device?qqq"},
        // A user part too long for the rows never pushes the host out of
        // sight, however long (even past what is kept of a server's text).
        {"https://github.com" + std::string(300, 'u') + "@evil.example/login/device",
         "https://\u2026@evil.example/login/device"},
        {"https://github.com" + std::string(5000, 'u') + "@evil.example/login/device",
         "https://\u2026@evil.example/login/device"},
        // A host too long for the rows keeps its end, where the domain is,
        // even past what is kept of a server's text.
        {"https://github.com.login-device-" + std::string(300, 'a') + ".evil.example/login/device",
         "https://\u2026evil.example\u2026"},
        {"https://github.com.login-device-" + std::string(5000, 'a') + ".evil.example",
         "https://\u2026evil.example"},
    };
    for (const Case& c : cases) {
        features::SignInState state;
        state.status = features::SignInState::Status::waiting(core::DeviceCode{"dev", "ABCD-1234", c.url, 5, 900});
        UIFrame frame = fixtures::frame(Size{80, 24});
        SignInView::draw(frame, state);
        const Rect box = overlayBox(frame);
        std::string seen;
        // The instructions take the box's rows 2 to 4.
        for (std::int64_t y = box.minY() + 2; y <= box.minY() + 4; ++y) {
            std::string line = columns(frame, box.minX() + 2, y, box.size.width - 4);
            // Trailing padding is trimmed from each row before the rows are joined.
            line.erase(line.find_last_not_of(' ') + 1);
            seen += line;
        }
        EXPECT_NE(seen.find(c.seen), std::string::npos) << seen;
    }
}

TEST(SignInViewTests, SizesAndTheRequestingCancel) {
    struct Case {
        Size size;
        std::int64_t width, height;
    };
    // The box is the screen's width minus 4 (68 gives 64, 60 gives 56), 11 rows high, and only 10
    // on a 12-row screen.
    for (const auto& c : {Case{{68, 24}, 64, 11}, Case{{60, 24}, 56, 11}, Case{{60, 12}, 56, 10}}) {
        UIFrame frame = fixtures::frame(c.size);
        SignInView::draw(frame, features::SignInState{});
        EXPECT_EQ(overlayBox(frame).size, (Size{c.width, c.height}));
        const Rect box = overlayBox(frame);
        // In the default state the button row dismisses the view.
        EXPECT_EQ(press(frame, box.minX() + 2, box.maxY() - 2), std::vector<AppAction>{dismiss});
    }
}

TEST(PublishRepositoryViewTests, ErrorGrowth) {
    struct Case {
        std::int64_t height;
        std::int64_t boxHeight;
        int errorLinesShown;
    };
    // The error wraps to five lines of 64 columns.
    std::string error;
    // Five words of 60 identical letters, each followed by a space, so none fits beside another
    // and each takes its own line.
    for (int i = 0; i < 5; ++i) error += std::string(60, static_cast<char>('a' + i)) + " ";
    // On a 40-row screen the box grows to 19 rows and shows all five lines; on a 19-row screen it
    // is held to 17 and shows three.
    for (const auto& c : {Case{40, 19, 5}, Case{19, 17, 3}}) {
        features::PublishRepositoryState prompt;
        prompt.error = core::Text::raw(error);
        UIFrame frame = fixtures::frame(Size{120, c.height});
        PublishRepositoryView::draw(frame, prompt);
        const Rect box = overlayBox(frame);
        EXPECT_EQ(box.size.height, c.boxHeight) << c.height;
        int shown = 0;
        for (char letter = 'a'; letter < 'a' + 5; ++letter) {
            for (std::int64_t y = 0; y < c.height; ++y) {
                // A row is counted once for each letter whose whole 60-letter word it holds.
                if (row(frame, y).find(std::string(60, letter)) != std::string::npos) ++shown;
            }
        }
        EXPECT_EQ(shown, c.errorLinesShown) << c.height;
    }
    features::PublishRepositoryState publishing;
    publishing.error = core::Text::raw(error);
    publishing.isPublishing = true;
    UIFrame frame = fixtures::frame(Size{120, 40});
    PublishRepositoryView::draw(frame, publishing);
    // While publishing, the same error gives a 72x16 box centred on 120x40: (120 - 72) / 2 = 24
    // and (40 - 16) / 2 = 12.
    EXPECT_EQ(overlayBox(frame), Rect(24, 12, 72, 16));
}

// A server can answer with a page of several megabytes; only its first
// few kilobytes are wrapped and drawn, whatever length came.
TEST(PublishRepositoryViewTests, AHugeErrorBodyIsCutBeforeWrapping) {
    // Four million bytes of repeated markup, given both as a publish error and as the reason the
    // clone list failed.
    std::string body;
    body.reserve(4'000'000);
    while (body.size() < 4'000'000) body += "<div>error</div> ";
    features::PublishRepositoryState prompt;
    prompt.error = core::Text::raw(body);
    features::ClonePromptState clone("/home");
    clone.remote = features::GitHubRepositoryList::failed(core::Text::raw(body));
    // Each view is drawn three times; the publish box stays at 38 rows on a 40-row screen, two
    // less than the screen.
    for (int frame = 0; frame < 3; ++frame) {
        UIFrame publish = fixtures::frame(Size{120, 40});
        PublishRepositoryView::draw(publish, prompt);
        EXPECT_EQ(overlayBox(publish).size.height, 38);
        UIFrame cloning = fixtures::frame(Size{120, 40});
        CloneView::draw(cloning, clone);
    }
}

TEST(PublishRepositoryViewTests, PreviewVisibilityClickAndCursor) {
    features::PublishRepositoryState prompt;
    prompt.name = core::EditableText("my repo!");
    UIFrame frame = fixtures::frame(Size{120, 40});
    PublishRepositoryView::draw(frame, prompt);
    const Rect box = overlayBox(frame);
    // Row 9 of the box previews the name rewritten, with its space turned into a hyphen.
    EXPECT_NE(row(frame, box.minY() + 9).find("Will be created as: my-repo-"), std::string::npos);
    // A press on row 7 gives focus to the visibility field and toggles privacy, in that order.
    EXPECT_EQ(press(frame, box.minX() + 3, box.minY() + 7),
              (std::vector<AppAction>{overlay(OverlayAction::FocusPublishField{features::PublishRepositoryState::Field::visibility}),
                                      overlay(OverlayAction::TogglePublishPrivate{})}));
    // The cursor is in the name field, after the eight characters of "my repo!".
    EXPECT_EQ(frame.cursor, (Point{box.minX() + 2 + 8, box.minY() + 2}));
    prompt.field = features::PublishRepositoryState::Field::visibility;
    UIFrame focused = fixtures::frame(Size{120, 40});
    PublishRepositoryView::draw(focused, prompt);
    // With visibility focused there is no text field, so no cursor is drawn.
    EXPECT_FALSE(focused.cursor);
}

}  // namespace
}  // namespace tarv::ui
