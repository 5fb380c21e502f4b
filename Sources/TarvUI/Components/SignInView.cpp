#include "TarvUI/Components/SignInView.hpp"

#include <algorithm>
#include <string>
#include <variant>

#include "TarvFeatures/Auth/SignInState.hpp"
#include "TarvTerminal/Geometry/Layout.hpp"
#include "TarvTerminal/Text/DisplayWidth.hpp"
#include "TarvTerminal/Text/Grapheme.hpp"
#include "TarvTerminal/Text/TextSlicing.hpp"
#include "TarvTerminal/Text/TextWrapping.hpp"
#include "TarvUI/Components/DialogFrame.hpp"

namespace tarv::ui::SignInView {

using features::SignInState;
using terminal::Point;
using terminal::Rect;

namespace {

using Rows = terminal::Layout::RowStack;

// A user code is a handful of characters; a longer answer is cut.
constexpr std::size_t codeLimit = 64;

// The rows the waiting state needs besides the instructions: a blank row
// above them and one below, the code, a blank row, the note, the buttons.
constexpr std::int64_t rowsBesideInstructions = 6;
// The instructions take at most this many rows.
constexpr std::int64_t maxInstructionRows = 3;

std::int64_t linesOf(const UIFrame& frame, const std::string& url, std::int64_t width) {
    const std::string text = frame.text(core::Text::signInInstructions(url));
    return static_cast<std::int64_t>(terminal::TextWrapping::wrap(text, width).size());
}

// The rows the instructions take up to the end of `url` (the words after it
// may run past the rows; the address itself must not).
std::int64_t rowsThrough(const UIFrame& frame, const std::string& url, std::int64_t width) {
    const std::string marker = "\x01";
    const std::string text = frame.text(core::Text::signInInstructions(marker));
    const std::string before = text.substr(0, std::min(text.find(marker), text.size()));
    return static_cast<std::int64_t>(terminal::TextWrapping::wrap(before + url, width).size());
}

// An address cut where a browser reads it: the scheme with its "://", the
// user part (up to the last "@" of the authority, which ends at the first
// "/", "?", "#" or "\\"), the host with its port, and the rest.
struct AddressParts {
    std::string_view scheme;
    std::string_view user;
    std::string_view host;
    std::string_view rest;
};

AddressParts partsOf(std::string_view url) {
    AddressParts parts;
    const std::size_t scheme = url.find("://");
    const std::size_t start = scheme == std::string_view::npos ? 0 : scheme + 3;
    parts.scheme = url.substr(0, start);
    const std::size_t hostEnd = std::min(url.find_first_of("/?#\\", start), url.size());
    std::string_view authority = url.substr(start, hostEnd - start);
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        parts.user = authority.substr(0, at + 1);
        authority.remove_prefix(at + 1);
    }
    parts.host = authority;
    parts.rest = url.substr(hostEnd);
    return parts;
}

// The end of `host` that fits after `before` (and a "…" behind it when
// `more` follows) in `lines` rows: "…" and the last labels, from a label's
// start where at least one whole label fits, else the last characters.
std::string hostEnd(const UIFrame& frame, const std::string& before, std::string_view host, bool more,
                    std::int64_t width, std::int64_t lines) {
    const std::string after = more ? "\u2026" : "";
    const auto candidate = [&](std::size_t kept) {
        return before + "\u2026" + std::string(host.substr(host.size() - kept)) + after;
    };
    // The longest end that still fits; a host is ASCII letters, digits, "."
    // and "-" when it leads anywhere, and an end starting inside a character
    // is cut forward to that character's end.
    std::size_t low = 0;
    std::size_t high = std::min(host.size(), DialogFrame::boundedTextLimit);
    while (low < high) {
        const std::size_t middle = (low + high + 1) / 2;
        if (rowsThrough(frame, candidate(middle), width) <= lines) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    std::string_view kept = host.substr(host.size() - low);
    const bool atLabel = low == host.size() || host[host.size() - low - 1] == '.';
    if (!kept.empty() && kept.front() == '.') {
        kept.remove_prefix(1);
    } else if (const std::size_t dot = kept.find('.'); !atLabel && dot != std::string_view::npos) {
        kept.remove_prefix(dot + 1);
    }
    while (!kept.empty() && (static_cast<unsigned char>(kept.front()) & 0xC0) == 0x80) kept.remove_prefix(1);
    return before + "\u2026" + std::string(kept) + after;
}

// The verification address as the instructions show it in `lines` rows of
// `width`: whole when it fits; otherwise its scheme, its host (a user part
// in front of it shown as "…@") and as much of the rest as fits, ending in
// "…". A host too long for the rows keeps its end, where the registrable
// domain is, after a "…". The address comes from the server: neither a cut
// nor a long user part ("https://github.com.<many letters>@evil.example")
// nor a long host ("https://github.com.login-device-<many letters>.evil.example")
// may hide where it leads.
std::string shownAddress(const UIFrame& frame, std::string_view url, std::int64_t width, std::int64_t lines) {
    const std::string whole = DialogFrame::bounded(url);
    if (whole.size() == url.size() && linesOf(frame, whole, width) <= lines) return whole;
    const AddressParts parts = partsOf(url);
    const std::string before = std::string(parts.scheme) + (parts.user.empty() ? "" : "\u2026@");
    if (parts.host.size() > DialogFrame::boundedTextLimit ||
        rowsThrough(frame, before + std::string(parts.host) + "\u2026", width) > lines) {
        return hostEnd(frame, before, parts.host, !parts.rest.empty(), width, lines);
    }
    const std::string head = before + std::string(parts.host);
    const std::string rest = DialogFrame::bounded(parts.rest);
    const auto candidate = [&](std::size_t kept) {
        std::size_t end = kept;
        while (end > 0 && end < rest.size() && (static_cast<unsigned char>(rest[end]) & 0xC0) == 0x80) --end;
        return head + rest.substr(0, end) + "\u2026";
    };
    // The longest piece of the rest that still fits.
    std::size_t low = 0;
    std::size_t high = rest.size();
    while (low < high) {
        const std::size_t middle = (low + high + 1) / 2;
        if (linesOf(frame, candidate(middle), width) <= lines) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return candidate(low);
}

void show(UIFrame& frame, const SignInState::Status::Waiting& waiting, Rows& rows) {
    const ThemeStyles& s = frame.styles;
    const std::int64_t width = rows.rest().size.width;
    const std::int64_t room = std::clamp<std::int64_t>(rows.rest().size.height - rowsBesideInstructions, 1,
                                                       maxInstructionRows);
    const std::string url = shownAddress(frame, waiting.code.verificationURL, width, room);
    const std::string text = frame.text(core::Text::signInInstructions(url));
    const std::int64_t lines = std::clamp<std::int64_t>(linesOf(frame, url, width), 1, room);
    rows.skip();
    const Rect instructions = rows.take(lines);
    rows.skip();
    const Rect codeRow = rows.take();
    rows.skip();
    const Rect note = rows.take();
    DialogFrame::drawWrapped(frame, text, instructions.origin, width, lines, s.popover);
    const std::string code =
        spaced(terminal::TextSlicing::withVisibleControls(DialogFrame::bounded(waiting.code.userCode, codeLimit)));
    const std::int64_t x =
        codeRow.minX() + std::max<std::int64_t>((codeRow.size.width - terminal::DisplayWidth::width(code)) / 2, 0);
    const terminal::Attributes bold{terminal::Attributes::bold};
    frame.canvas.draw(code, Point{x, codeRow.minY()}, s.popoverBorder.with(std::nullopt, std::nullopt, bold));
    frame.canvas.draw(frame.text(core::Text::signInWaiting()), note.origin, s.popoverDim, note.size.width);
    DialogFrame::drawButtons(frame,
                             {DialogFrame::confirm(frame, core::Text::signInCopyAndOpen()), DialogFrame::cancel(frame)},
                             rows.takeBottom());
}

// The failure takes up to four lines.
void show(UIFrame& frame, const SignInState::Status::Failed& failed, Rows& rows) {
    rows.skip();
    const Rect message = rows.take(4);
    DialogFrame::drawWrapped(frame, frame.text(failed.message), message.origin, message.size.width,
                             message.size.height, DialogFrame::error(frame.styles));
    DialogFrame::drawButtons(frame,
                             {DialogFrame::confirm(frame, core::Text::onboardingRetry()), DialogFrame::cancel(frame)},
                             rows.takeBottom());
}

void show(UIFrame& frame, const SignInState::Status::Requesting& /*requesting*/, Rows& rows) {
    rows.skip();
    const Rect note = rows.take();
    frame.canvas.draw(frame.text(core::Text::signInRequesting()), note.origin, frame.styles.popoverDim,
                      note.size.width);
    DialogFrame::drawButtons(frame, {DialogFrame::cancel(frame)}, rows.takeBottom());
}

}  // namespace

std::string spaced(std::string_view code) {
    std::string out;
    terminal::GraphemeCursor cursor(code);
    terminal::Grapheme grapheme;
    while (cursor.next(grapheme)) {
        if (!out.empty()) out += ' ';
        grapheme.appendTo(out);
    }
    return out;
}

void draw(UIFrame& frame, const SignInState& state) {
    const terminal::Size screen = frame.canvas.bounds().size;
    const Rect box = DialogFrame::centred(screen, std::min<std::int64_t>(64, screen.width - 4),
                                          std::min<std::int64_t>(11, screen.height - 2));
    Rows rows(DialogFrame::open(frame, box, frame.text(core::Text::signInTitle())));
    std::visit([&](const auto& status) { show(frame, status, rows); }, state.status.value);
}

}  // namespace tarv::ui::SignInView
