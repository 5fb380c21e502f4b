/*
 * Caches per-line display forms keyed by the diff's address and the LineRef. entry() finds or
 * creates an Entry and revalidates it at its first use in each frame, rebuilding the display form
 * when the line's kind or bytes changed. line, tokens and emphasis all go through entry(), then
 * fill their own parts lazily, keeping bytes_ in step through resize. beginFrame must run before
 * each frame. It advances the frame counter, forgets the one-entry shortcut and the vouched diffs,
 * and evicts entries when over the limits.
 */
#include "TarvUI/Components/DiffLineCache.hpp"

#include <functional>

#include "TarvCore/Rules/SyntaxHighlighter.hpp"
#include "TarvCore/Text/HashCombine.hpp"

namespace tarv::ui {
namespace {

// The lines of the hunk that holds line `ref`; none when `ref` names no line.
const core::DiffLines* linesOf(const core::Diff& diff, core::LineRef ref) {
    if (ref.hunk < 0 || ref.line < 0 || ref.hunk >= static_cast<std::int64_t>(diff.hunks.size())) return nullptr;
    const auto& lines = diff.hunks[static_cast<std::size_t>(ref.hunk)].lines;
    if (ref.line >= static_cast<std::int64_t>(lines.size())) return nullptr;
    return &lines;
}

const std::vector<core::WordDiff::Range> noRanges;

}  // namespace

std::size_t DiffLineCache::KeyHash::operator()(const Key& key) const noexcept {
    // The hash mixes the diff's address with the hunk and line, so equal refs in different diffs
    // get separate entries.
    return core::hashValues(reinterpret_cast<std::uintptr_t>(key.diff), key.ref.hunk, key.ref.line);
}

void DiffLineCache::beginFrame() {
    ++frame_;
    last_ = nullptr;
    vouched_.clear();
    // Eviction runs only above a limit, and it keeps entries used in the previous frame. At new
    // frame 10, an entry last used in frame 9 stays, while one from frame 8 is erased.
    if (entries_.size() <= limits_.lines && bytes_ <= limits_.bytes) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.lastFrame + 1 < frame_) {
            bytes_ -= it->second.bytes;
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

void DiffLineCache::vouch(const core::Diff& diff, std::uint64_t revision) {
    // Revision 0 is never recorded, so a pane without a revision has its entries checked by their
    // place or text.
    if (revision != 0) vouched_.emplace_back(&diff, revision);
}

void DiffLineCache::resize(Entry& e, std::size_t bytes) {
    // The running total moves by the difference between the entry's old size and its new one.
    bytes_ = bytes_ - e.bytes + bytes;
    e.bytes = bytes;
}

DiffLineCache::Entry& DiffLineCache::entry(const core::Diff& diff, core::LineRef ref) {
    const Key key{&diff, ref};
    // The same key as the previous call returns at once, without hashing; beginFrame clears last_,
    // so the shortcut never outlives a frame.
    if (last_ != nullptr && lastKey_ == key) return *last_;
    // linesOf's result is dereferenced unchecked: the ref must name a line of the diff.
    const core::DiffLines& lines = *linesOf(diff, ref);
    const auto index = static_cast<std::size_t>(ref.line);
    const core::DiffLine line = lines[index];
    // A new key inserts a default Entry whose serial is 0; serial 0 means never built, which
    // forces the rebuild below. Map nodes stay put on rehash, so last_ and any references held
    // stay valid.
    Entry& e = entries_[key];
    lastKey_ = key;
    last_ = &e;
    // Checked once per frame: the state does not change while a frame is drawn.
    if (e.serial != 0 && e.lastFrame == frame_) return e;
    e.lastFrame = frame_;
    std::uint64_t revision = 0;
    // When one diff was vouched more than once, the last revision wins.
    for (const auto& [vouchedDiff, vouchedRevision] : vouched_) {
        if (vouchedDiff == &diff) revision = vouchedRevision;
    }
    if (e.serial != 0 && revision != 0 && e.revision == revision) return e;
    e.revision = revision;
    core::DiffLines::Place place = lines.place(index);
    // An entry is reused when the kind is unchanged and either the bytes lie at the same place or
    // the kept copy equals the text. The place is refreshed so that the next check compares
    // against where the line now lies.
    if (e.serial != 0 && e.kind == line.kind &&
        (e.place.sameAs(place) || (e.copied && std::string_view(e.source) == line.text))) {
        e.place = std::move(place);
        return e;
    }
    e.place = std::move(place);
    // Lines over 64 KiB keep no copy; swapping with an empty string releases the old copy's
    // capacity.
    e.copied = line.text.size() <= copiedLineLimit;
    if (e.copied) {
        e.source = line.text;
    } else {
        std::string().swap(e.source);
    }
    e.kind = line.kind;
    e.display = DiffDisplayLine::of(line);
    // The new serial tells partners that ranges computed against this line's old build are stale;
    // the tokens and ranges are dropped with it.
    e.serial = ++serial_;
    e.tokenLanguage.reset();
    e.tokens.clear();
    e.partner.reset();
    e.ranges.clear();
    resize(e, sizeof(Entry) + e.source.capacity() + e.display.memoryBytes());
    return e;
}

const DiffDisplayLine& DiffLineCache::line(const core::Diff& diff, core::LineRef ref) {
    return entry(diff, ref).display;
}

const std::vector<core::SyntaxToken>& DiffLineCache::tokens(const core::Diff& diff, core::LineRef ref,
                                                            core::SyntaxLanguage language) {
    Entry& e = entry(diff, ref);
    // Tokens are rebuilt only when the language differs, and the byte count swaps the old capacity
    // for the new one.
    if (e.tokenLanguage != language) {
        const std::size_t before = e.tokens.capacity() * sizeof(core::SyntaxToken);
        e.tokens = core::SyntaxHighlighter::tokens(e.display.text(), language);
        e.tokenLanguage = language;
        resize(e, e.bytes - before + e.tokens.capacity() * sizeof(core::SyntaxToken));
    }
    return e.tokens;
}

const std::vector<core::WordDiff::Range>& DiffLineCache::emphasis(const core::Diff& diff, core::LineRef ref,
                                                                  core::LineRef partner) {
    // A partner naming no line returns the shared empty vector before any entry is made for it.
    if (linesOf(diff, partner) == nullptr) return noRanges;
    Entry& own = entry(diff, ref);
    Entry& other = entry(diff, partner);
    // The stored ranges are reused only when they were computed against this partner at its
    // current build.
    if (own.partner == partner && own.partnerSerial == other.serial) return own.ranges;

    const bool ownIsOld = own.kind == core::DiffLine::Kind::removed;
    const std::string& oldText = ownIsOld ? own.display.text() : other.display.text();
    const std::string& newText = ownIsOld ? other.display.text() : own.display.text();
    core::WordDiff::ChangedRanges ranges = core::WordDiff::changedRanges(oldText, newText);
    const auto store = [&](Entry& e, core::LineRef with, std::uint64_t withSerial,
                           std::vector<core::WordDiff::Range>&& side) {
        const std::size_t before = e.ranges.capacity() * sizeof(core::WordDiff::Range);
        e.ranges = std::move(side);
        e.partner = with;
        e.partnerSerial = withSerial;
        resize(e, e.bytes - before + e.ranges.capacity() * sizeof(core::WordDiff::Range));
    };
    // The partner's own side comes out of the same comparison; keep it when
    // the pairing is mutual (it always is for the pairs a split diff makes).
    const bool otherIsOld = other.kind == core::DiffLine::Kind::removed;
    // The other side's ranges are stored only when the two lines are on opposite sides. A removed
    // line paired with an added one gives the added line the new ranges, tagged with own's serial;
    // two removed lines store only own's.
    if (otherIsOld != ownIsOld) {
        store(other, ref, own.serial, std::move(ownIsOld ? ranges.newRanges : ranges.oldRanges));
    }
    store(own, partner, other.serial, std::move(ownIsOld ? ranges.oldRanges : ranges.newRanges));
    return own.ranges;
}

}  // namespace tarv::ui
