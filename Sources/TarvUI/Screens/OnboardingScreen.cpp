/*
 * Draws the onboarding dialog: a popover centred on the canvas whose content depends on the
 * onboarding step. It can show that git is too old, a failure message, that git is missing, the
 * identity form, or a spinner while checking. `draw` sizes and places the box, takes the content
 * rect that `PopoverView::draw` returns, and dispatches on the step variant to one helper. Each
 * helper writes its text into that rect, keeping above its bottom row, where `buttons` places the
 * row of buttons. Presses reach the reducer through `OnboardingAction`s wrapped in `AppAction` and
 * stored in the frame's buttons and hit regions.
 */
#include "TarvUI/Screens/OnboardingScreen.hpp"

#include <algorithm>
#include <string>
#include <variant>

#include "TarvFeatures/App/AppAction.hpp"
#include "TarvFeatures/Onboarding/OnboardingState.hpp"
#include "TarvTerminal/Text/DisplayWidth.hpp"
#include "TarvTerminal/Text/TextSlicing.hpp"
#include "TarvTerminal/Text/TextWrapping.hpp"
#include "TarvUI/Components/DialogFrame.hpp"
#include "TarvUI/Components/PopoverView.hpp"
#include "TarvUI/Components/ToolbarView.hpp"

namespace tarv::ui::OnboardingScreen {

using features::AppAction;
using features::OnboardingAction;
using features::OnboardingState;
using Step = OnboardingState::Step;
using terminal::Point;
using terminal::Rect;
using terminal::TextWrapping::wrap;

namespace {

// The fields start this many columns in, or one column after the widest
// label when a label is wider (so that no label touches its value).
constexpr std::int64_t minimumFieldColumn = 14;

// The popover style recoloured with the given theme colour, so coloured text sits on the popover's
// own surface.
terminal::Style colored(const UIFrame& frame, const ThemeColor& color) {
    return frame.styles.popover.with(color.color(), std::nullopt);
}

// The primary button always comes first; the optional secondary one follows it with the secondary
// style. Both go on the bottom row of the content rect, starting at its left edge.
void buttons(UIFrame& frame, const Rect& c, const core::Text& primary, OnboardingAction primaryAction,
             std::optional<std::pair<core::Text, OnboardingAction>> secondary = std::nullopt) {
    std::vector<DialogFrame::Button> list{
        {frame.text(primary), frame.styles.button, {AppAction(std::move(primaryAction))}}};
    if (secondary) {
        list.push_back({frame.text(secondary->first), DialogFrame::secondary(frame.styles),
                        {AppAction(std::move(secondary->second))}});
    }
    DialogFrame::drawButtons(frame, list, c.minX(), c.maxY() - 1);
}

// Draws at most `limit` of the lines, one per row, from `firstRow` rows below the top of `c`. Each
// line is cut to the width of `c`.
void lines(UIFrame& frame, const std::vector<std::string>& text, const Rect& c, std::int64_t firstRow,
           std::size_t limit, const terminal::Style& style) {
    for (std::size_t k = 0; k < text.size() && k < limit; ++k) {
        frame.canvas.draw(text[k], Point{c.minX(), c.minY() + firstRow + static_cast<std::int64_t>(k)}, style,
                          c.size.width);
    }
}

// Lays out a bold danger-coloured title on row 0, the wrapped body from row 2, and the install
// command one blank row after the body. With a three-line body, the body takes rows 2 to 4 and the
// command lands on row 6 (n + 3).
void gitMissing(UIFrame& frame, const Rect& c) {
    const ThemeStyles& s = frame.styles;
    frame.canvas.draw(frame.text(core::Text::onboardingGitMissingTitle()), c.origin,
                      colored(frame, s.theme.danger).with(std::nullopt, std::nullopt,
                                                          terminal::Attributes{terminal::Attributes::bold}),
                      c.size.width);
    const auto body = wrap(frame.text(core::Text::onboardingGitMissingBody()), c.size.width);
    lines(frame, body, c, 2, body.size(), s.popover);
    const auto n = static_cast<std::int64_t>(body.size());
    frame.canvas.draw("sudo apt install git", Point{c.minX(), c.minY() + n + 3}, colored(frame, s.theme.accent),
                      c.size.width);
    buttons(frame, c, core::Text::onboardingRetry(), OnboardingAction::RetryTapped{});
}

// What failed, in git's own words, which can hold anything: drawn inert
// (controls and bytes that are no UTF-8 as their marks), wrapped inside the
// box, at most five rows, the last ending with "…" when more is left.
void failure(UIFrame& frame, const std::string& message, const Rect& c) {
    // The message is bounded before its controls are made visible, so the wrapping below works on
    // the marked text.
    const std::string shown = terminal::TextSlicing::withVisibleControlsByLine(DialogFrame::bounded(message));
    DialogFrame::drawWrapped(frame, shown, Point{c.minX(), c.minY() + 1}, c.size.width, 5,
                             colored(frame, frame.styles.theme.danger));
}

// One line of the identity form: its label, the state field it shows and focuses, and the
// placeholder handed to the text field.
struct FormRow {
    core::Text label;
    OnboardingState::Field field;
    std::string_view placeholder;
};

// The form keeps its rows above the buttons: when the spaced layout does
// not fit, the fields close up, then the intro gives up lines.
void identity(UIFrame& frame, const OnboardingState& state, const Rect& c) {
    const ThemeStyles& s = frame.styles;
    const std::int64_t usable = std::max<std::int64_t>(c.size.height - 1, 0);  // rows above the buttons
    auto intro = wrap(frame.text(core::Text::onboardingIdentityIntro()), c.size.width);
    const auto n = static_cast<std::int64_t>(intro.size());
    // The spaced layout puts "saves to" on row n, fields on rows n+2, n+4 and n+6, the checkbox on
    // n+8 and the error on n+9. It is chosen only when n + 10 <= usable, so the error row still
    // fits.
    const std::int64_t gap = n + 10 <= usable ? 2 : 1;
    // When closed up, the fields take rows shown+1 to shown+3, the checkbox shown+4 and the error
    // shown+5, so the intro keeps usable - 6 lines. With usable 8 and a 4-line intro, it keeps 2
    // lines and the error lands on row 7.
    if (gap == 1) intro.resize(static_cast<std::size_t>(std::clamp<std::int64_t>(usable - 6, 0, n)));
    const auto shown = static_cast<std::int64_t>(intro.size());
    lines(frame, intro, c, 0, intro.size(), s.popover);
    const auto rowY = [&](std::int64_t row) { return c.minY() + row; };
    // Rows are relative to the top of `c`; a row fits only above the button row.
    const auto fits = [&](std::int64_t row) { return row < usable; };
    if (fits(shown)) {
        frame.canvas.draw(frame.text(core::Text::onboardingSavesTo()), Point{c.minX(), rowY(shown)}, s.popoverDim,
                          c.size.width);
    }
    const FormRow rows[] = {{core::Text::fieldName(), OnboardingState::Field::name, "Ada Lovelace"},
                            {core::Text::fieldEmail(), OnboardingState::Field::email, "ada@example.com"},
                            {core::Text::fieldDefaultBranch(), OnboardingState::Field::defaultBranch, "main"}};
    // With a 15-column label the fields start at column 16; with shorter labels they stay at 14.
    std::int64_t fieldColumn = minimumFieldColumn;
    for (const auto& form : rows) {
        fieldColumn = std::max(fieldColumn, terminal::DisplayWidth::width(frame.text(form.label)) + 1);
    }
    std::int64_t row = shown;
    for (const auto& form : rows) {
        row += gap;
        // Once a row no longer fits, the rest of the fields are dropped too; the checkbox and
        // error checks below fail as well, since their rows are further down.
        if (!fits(row)) break;
        frame.canvas.draw(frame.text(form.label), Point{c.minX(), rowY(row)}, s.popoverDim, c.size.width);
        const Rect field(c.minX() + fieldColumn, rowY(row), c.size.width - fieldColumn, 1);
        // `textField` may move the frame's cursor. It is put back unless this field has focus, so
        // the cursor ends up only in the focused field.
        const auto cursor = frame.cursor;
        DialogFrame::textField(frame, field, state.text(form.field), std::string(form.placeholder));
        if (state.focusedField != form.field) frame.cursor = cursor;
        // Pressing a field focuses it through the reducer; the field's whole rect is the hit
        // region.
        frame.hits.add(field, HitRegion::pressing({AppAction(OnboardingAction::FocusField{form.field})}));
    }
    row += gap;
    if (fits(row)) {
        // The box glyph shows the current `storeCredentials`. The press on the row carries the
        // negated value computed when drawing, so each press asks for the opposite of what was
        // shown.
        frame.canvas.draw(state.storeCredentials ? "\u2611" : "\u2610", Point{c.minX(), rowY(row)},
                          colored(frame, s.theme.accent));
        frame.canvas.draw(frame.text(core::Text::fieldStoreCredentials()), Point{c.minX() + 2, rowY(row)}, s.popover,
                          c.size.width - 3);
        frame.hits.add(Rect(c.minX(), rowY(row), c.size.width, 1),
                       HitRegion::pressing({AppAction(OnboardingAction::StoreCredentialsToggled{!state.storeCredentials})}));
    }
    // The error goes one row below the checkbox row, and only when that row fits. Any validation
    // error other than `invalidName` is shown as the e-mail message.
    if (state.validationError && fits(row + 1)) {
        const core::Text error = *state.validationError == OnboardingState::ValidationError::invalidName
                                     ? core::Text::invalidName()
                                     : core::Text::invalidEmail();
        frame.canvas.draw(frame.text(error), Point{c.minX(), rowY(row + 1)}, colored(frame, s.theme.danger),
                          c.size.width);
    }
    buttons(frame, c, core::Text::onboardingSave(), OnboardingAction::SaveTapped{},
            std::pair{core::Text::onboardingSkip(), OnboardingAction(OnboardingAction::SkipTapped{})});
}

}  // namespace

// The box is at most 66 columns wide, and 17 rows high for the identity form or 11 otherwise,
// keeping a margin of one cell on each side. It is centred, with its origin never left of or above
// 0. On an 80×24 terminal the form's box is 66×17 at (7, 3).
void draw(UIFrame& frame, const OnboardingState& state) {
    const terminal::Size screen = frame.canvas.bounds().size;
    const bool isIdentity = state.step.is<Step::Identity>();
    const std::int64_t w = std::min<std::int64_t>(screen.width - 2, 66);
    const std::int64_t h = std::min<std::int64_t>(screen.height - 2, isIdentity ? 17 : 11);
    const Rect box(std::max<std::int64_t>((screen.width - w) / 2, 0), std::max<std::int64_t>((screen.height - h) / 2, 0),
                   w, h);
    const Rect c = PopoverView::draw(frame, box, frame.text(core::Text::onboardingWelcome()));
    const ThemeStyles& s = frame.styles;
    const auto& step = state.step.value;
    // Each step with its own view is matched here; any other step falls through to the spinner.
    if (const auto* old = std::get_if<Step::GitTooOld>(&step)) {
        const auto text = wrap(frame.text(core::Text::onboardingGitTooOld(old->found, old->minimum)), c.size.width);
        lines(frame, text, c, 1, text.size(), s.popover);
        buttons(frame, c, core::Text::onboardingContinue(), OnboardingAction::ContinueAnywayTapped{},
                std::pair{core::Text::onboardingRetry(), OnboardingAction(OnboardingAction::RetryTapped{})});
    } else if (const auto* failed = std::get_if<Step::Failed>(&step)) {
        failure(frame, failed->message, c);
        buttons(frame, c, core::Text::onboardingRetry(), OnboardingAction::RetryTapped{});
    } else if (std::holds_alternative<Step::GitMissing>(step)) {
        gitMissing(frame, c);
    } else if (isIdentity) {
        identity(frame, state, c);
    } else {
        // The spinner frame advances with `frame.tick`, so it moves only when the frame is drawn
        // again.
        frame.canvas.draw(std::string(ToolbarView::spinnerFrame(frame.tick)) + " " +
                              frame.text(core::Text::onboardingChecking()),
                          Point{c.minX(), c.minY() + 1}, s.popover, c.size.width);
    }
}

}  // namespace tarv::ui::OnboardingScreen
