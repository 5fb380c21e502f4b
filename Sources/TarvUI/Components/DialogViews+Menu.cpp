#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TarvCore/Rules/CredentialPromptParser.hpp"
#include "TarvFeatures/Auth/GitHubCredentialAnswer.hpp"
#include "TarvFeatures/Overlay/ContextMenuState.hpp"
#include "TarvFeatures/Overlay/CredentialPromptState.hpp"
#include "TarvTerminal/Text/DisplayWidth.hpp"
#include "TarvTerminal/Text/InertText.hpp"
#include "TarvTerminal/Text/TextWrapping.hpp"
#include "TarvUI/Components/DialogFrame.hpp"
#include "TarvUI/Components/DialogViews.hpp"
#include "TarvUI/Keymap/Keymap.hpp"

namespace tarv::ui::DialogViews {

using core::CredentialPrompt;
using features::OverlayAction;
using terminal::Point;
using terminal::Rect;

namespace {

core::Text explanation(const CredentialPrompt& prompt) {
    switch (prompt.kind) {
    case CredentialPrompt::Kind::username: return core::Text::credentialsUsername(prompt.subject);
    case CredentialPrompt::Kind::password: return core::Text::credentialsPassword(prompt.subject);
    case CredentialPrompt::Kind::passphrase: return core::Text::credentialsPassphrase(prompt.subject);
    case CredentialPrompt::Kind::confirmation: break;
    }
    return core::Text::credentialsConfirm(prompt.subject);
}

// The answer as drawn: a secret shows one bullet per character, with the
// cursor where it stands in the typed text.
core::EditableText shown(const features::CredentialPromptState& state) {
    if (!state.prompt.isSecret()) return state.input;
    std::string bullets;
    for (std::size_t i = 0; i < state.input.characters().size(); ++i) bullets += "\u2022";
    core::EditableText masked(bullets);
    masked.setCursor(state.input.cursor());
    return masked;
}

// Only git's own password prompt for the hosting service's web host itself
// gets the hint: not one for a look-alike host or an address that reads two
// ways, and not ssh's, which relays whatever words its server chose.
bool wantsTokenHint(const CredentialPrompt& prompt) {
    return prompt.asker != CredentialPrompt::Asker::ssh && prompt.kind == CredentialPrompt::Kind::password &&
           features::GitHubCredentialAnswer::namesHostingHost(prompt);
}

bool fromSsh(const features::CredentialPromptState& state) {
    return state.prompt.asker == CredentialPrompt::Asker::ssh;
}

// git's own question for the hosting service's web host, asked by a git the
// repository's configuration sends there its own way: the token did not
// answer it, and the dialog says why.
bool routedByRepository(const CredentialPrompt& prompt) {
    return prompt.asker != CredentialPrompt::Asker::ssh && prompt.grant.routeChangedByRepository &&
           features::GitHubCredentialAnswer::namesHostingHost(prompt);
}

// Who asks a question of ssh: ssh itself on this machine (a host key to
// trust, a key file's passphrase that is not sent anywhere), or the server
// of the connection, in its own words.
core::Text sshAsks(const features::CredentialPromptState& state) {
    switch (core::CredentialPromptParser::sshAsker(state.prompt)) {
    case core::CredentialPromptParser::SshAsker::hostKey:
        return core::Text::credentialsSshHostKeyAsks(state.sshHost);
    case core::CredentialPromptParser::SshAsker::keyPassphrase: {
        std::optional<std::string> key;
        if (state.prompt.subject) key = terminal::InertText::line(*state.prompt.subject);
        return core::Text::credentialsSshKeyPassphrase(std::move(key));
    }
    case core::CredentialPromptParser::SshAsker::server: break;
    }
    return core::Text::credentialsSshAsks(state.sshHost);
}

// What the dialog says above the field. A question of ssh is shown as ssh's:
// who asks, then ssh's own lines, made inert, a little indented.
std::vector<std::string> question(const UIFrame& frame, const features::CredentialPromptState& state,
                                  std::int64_t width) {
    if (!fromSsh(state)) {
        std::vector<std::string> lines = terminal::TextWrapping::wrap(frame.text(explanation(state.prompt)), width);
        if (routedByRepository(state.prompt)) {
            for (auto& line : terminal::TextWrapping::wrap(
                     frame.text(core::Text::credentialsRouteChangedByRepository()), width)) {
                lines.push_back(std::move(line));
            }
        }
        return lines;
    }
    std::vector<std::string> lines =
        terminal::TextWrapping::wrap(frame.text(sshAsks(state)), width);
    const std::string message = DialogFrame::bounded(state.prompt.message);
    std::string_view rest = message;
    while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r')) rest.remove_suffix(1);
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        for (auto& line : terminal::TextWrapping::wrap(terminal::InertText::line(rest.substr(0, end)),
                                                           std::max<std::int64_t>(width - 2, 1))) {
            lines.push_back("  " + line);
        }
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return lines;
}

}  // namespace

void contextMenu(UIFrame& frame, const features::ContextMenuState& menu) {
    const terminal::Size screen = frame.canvas.bounds().size;
    std::vector<std::string> titles;
    std::int64_t widest = menu.items.empty() ? 10 : 0;
    for (const auto command : menu.items) {
        titles.push_back(frame.text(core::Text::command(command)));
        widest = std::max(widest, terminal::DisplayWidth::width(titles.back()));
    }
    const std::int64_t w = std::min<std::int64_t>(widest + 14, screen.width - 2);
    const std::int64_t h = std::min<std::int64_t>(static_cast<std::int64_t>(menu.items.size()) + 2, screen.height - 2);
    const std::int64_t x = std::min(std::max<std::int64_t>(menu.anchorX, 0), std::max<std::int64_t>(screen.width - w, 0));
    const std::int64_t y =
        std::min(std::max<std::int64_t>(menu.anchorY, 0), std::max<std::int64_t>(screen.height - h - 1, 0));
    const Rect c = DialogFrame::open(frame, Rect(x, y, w, h), frame.text(core::Text::contextMenuTitle()));
    frame.viewports.picker = std::max<std::int64_t>(c.size.height, 1);
    const auto range = menu.list.visibleRange(static_cast<std::int64_t>(menu.items.size()), c.size.height);
    for (std::int64_t i = range.lowerBound; i < range.upperBound; ++i) {
        const Rect row(c.minX() - 1, c.minY() + (i - range.lowerBound), c.size.width + 2, 1);
        const terminal::Style style =
            menu.list.selected == i ? DialogFrame::highlighted(frame.styles) : frame.styles.popover;
        frame.canvas.fill(row, style);
        HitRegion region = HitRegion::pressing({DialogFrame::overlayAction(OverlayAction::Select{i}),
                                                DialogFrame::overlayAction(OverlayAction::ActivateSelection{})});
        region.scroll = HitRegion::ScrollTarget::overlayList();
        frame.hits.add(row, std::move(region));
        const auto index = static_cast<std::size_t>(i);
        frame.canvas.draw(" " + titles[index], row.origin, style, row.size.width - 6);
        if (const auto shortcut = frame.keymap.shortcut(menu.items[index])) {
            frame.canvas.drawRightAligned(*shortcut, row.maxX() - 1, row.minY(),
                                          style.with(frame.styles.theme.accent.color(), std::nullopt));
        }
    }
}

void credentials(UIFrame& frame, const features::CredentialPromptState& state) {
    const terminal::Size screen = frame.canvas.bounds().size;
    const bool confirmation = state.prompt.kind == CredentialPrompt::Kind::confirmation;
    const std::int64_t width = std::min<std::int64_t>(screen.width - 2, 70);
    const std::vector<std::string> lines = question(frame, state, std::max<std::int64_t>(width - 4, 1));
    // Inside the frame below the question: a blank row, the field and two
    // blank rows (for a yes/no question only two blank rows), the buttons.
    const std::int64_t below = confirmation ? 3 : 5;
    const std::int64_t tall = std::max<std::int64_t>(confirmation ? 11 : 12,
                                                     3 + static_cast<std::int64_t>(lines.size()) + below);
    const Rect box = DialogFrame::centred(screen, width, std::min<std::int64_t>(screen.height - 2, tall));
    const std::string title = frame.text(fromSsh(state) ? core::Text::credentialsSshTitle(state.sshHost)
                                                        : core::Text::credentialsTitle());
    const Rect c = DialogFrame::open(frame, box, title);
    std::int64_t y = c.minY() + 1;
    for (const auto& line : lines) {
        if (y >= c.maxY() - below) break;
        frame.canvas.draw(line, Point{c.minX(), y++}, frame.styles.popover);
    }
    if (confirmation) {
        DialogFrame::drawButtons(frame,
                                 {DialogFrame::confirm(frame, core::Text::buttonYes()),
                                  DialogFrame::cancel(frame, core::Text::buttonNo())},
                                 c.minX(), c.maxY() - 1);
        return;
    }
    DialogFrame::textField(frame, Rect(c.minX(), y + 1, c.size.width, 1), shown(state), std::nullopt);
    if (wantsTokenHint(state.prompt)) {
        std::int64_t hintY = y + 3;
        for (const auto& line : terminal::TextWrapping::wrap(frame.text(core::Text::credentialsTokenHint()), c.size.width)) {
            frame.canvas.draw(line, Point{c.minX(), hintY++}, frame.styles.popoverDim);
        }
    }
    DialogFrame::drawButtons(frame,
                             {DialogFrame::submit(frame, core::Text::buttonContinue()), DialogFrame::cancel(frame)},
                             c.minX(), c.maxY() - 1);
}

}  // namespace tarv::ui::DialogViews
