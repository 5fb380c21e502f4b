/*
 * Turns raw terminal input bytes into key, mouse, focus and paste events. `feed` joins new bytes
 * onto any undecoded tail kept in `buffer_`, then loops. Printable ASCII becomes character keys
 * directly. The bracketed-paste start marker switches to paste mode, where `continuePaste`,
 * `appendPaste` and `closePaste` collect bytes until the end marker or the size limit. Every other
 * byte goes through `step`, which hands off to `escape`, `csi` and `utf8`; a step that reports
 * incomplete leaves its bytes in `buffer_` for the next `feed`. `flushPending` settles a pending
 * escape when no more bytes follow, and `reset` drops all state, including an open paste.
 */
#include "TarvTerminal/Input/InputDecoder.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "TarvTerminal/Text/Utf8.hpp"

namespace tarv::terminal {
namespace {

// The end marker is six bytes, so a marker split across feeds leaves at most five of its bytes in
// `pasteTail_` (pasteEnd.size() - 1).
constexpr std::string_view pasteStart = "\x1b[200~";
constexpr std::string_view pasteEnd = "\x1b[201~";

inline unsigned char byteAt(std::string_view data, std::size_t i) { return static_cast<unsigned char>(data[i]); }

// Key events are built in place: a default event is a key event holding an
// empty character, so only the character and the modifiers are filled in.
inline KeyEvent& emplaceKey(std::vector<InputEvent>& events, Modifiers modifiers) {
    KeyEvent& key = std::get<InputEvent::Key>(events.emplace_back().value).event;
    key.modifiers = modifiers;
    return key;
}

inline void pushKey(std::vector<InputEvent>& events, KeyCode code, Modifiers modifiers = {}) {
    emplaceKey(events, modifiers).code = std::move(code);
}

template <class Key>
inline void pushKey(std::vector<InputEvent>& events, Modifiers modifiers = {}) {
    emplaceKey(events, modifiers).code.value.template emplace<Key>();
}

inline void pushCharacter(std::vector<InputEvent>& events, char c, Modifiers modifiers = {}) {
    // Appends one byte to the empty character of a fresh key event. Callers pass only ASCII, so
    // the string is one whole character.
    std::get<KeyCode::Character>(emplaceKey(events, modifiers).code.value).value.push_back(c);
}

// A decimal integer with an optional sign; absent when it is not one or does
// not fit.
std::optional<std::int64_t> parseInteger(std::string_view text) {
    // An empty text and a lone sign are both rejected. from_chars reads only the unsigned digits,
    // so the sign is handled here.
    if (text.empty()) return std::nullopt;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (negative) {
        // The negative range reaches INT64_MAX + 1 so that INT64_MIN parses. For "-5", magnitude 5
        // gives 0 - 5 in unsigned arithmetic, which converts to -5.
        if (magnitude > static_cast<std::uint64_t>(INT64_MAX) + 1) return std::nullopt;
        return static_cast<std::int64_t>(0 - magnitude);
    }
    if (magnitude > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

void pushMouse(std::vector<InputEvent>& events, std::int64_t button, std::int64_t x, std::int64_t y,
               std::optional<bool> release) {
    // `button` is the encoded button value. Bits 4, 8 and 16 are modifiers, bit 64 marks the
    // wheel, bit 32 marks motion, and the low two bits pick the button. A negative value, such as
    // a raw byte below 32 in the old form, yields no event. `release` is absent for the old form,
    // where a low value of 3 means release; the SGR form passes an explicit flag.
    if (button < 0) return;
    Modifiers modifiers;
    if (button & 4) modifiers.insert(Modifiers::shift);
    if (button & 8) modifiers.insert(Modifiers::alt);
    if (button & 16) modifiers.insert(Modifiers::control);
    const std::int64_t low = button & 3;
    using B = MouseEvent::Button;
    using D = MouseEvent::Direction;
    using K = MouseEvent::Kind;
    K kind;
    if (button & 64) {
        constexpr D directions[] = {D::up, D::down, D::left, D::right};
        // All four low values index the table. For example, button 65 (64 | 1) scrolls down.
        kind = K::scroll(directions[low]);
    } else if (button & 32) {
        constexpr B buttons[] = {B::left, B::middle, B::right};
        // With the motion bit and no button (low 3) this is a plain move. For example, 35 is 32 |
        // 3.
        kind = low == 3 ? K::move() : K::drag(buttons[low]);
    } else if (!release) {
        constexpr B buttons[] = {B::left, B::middle, B::right};
        kind = low == 3 ? K::release() : K::press(buttons[low]);
    } else if (*release) {
        kind = K::release();
    } else {
        // For an SGR press, a low value of 3 is taken as left instead of indexing past the
        // three-entry table.
        kind = K::press(low == 1 ? B::middle : low == 2 ? B::right : B::left);
    }
    events.push_back(InputEvent::mouse(MouseEvent{kind, Point{std::max<std::int64_t>(x, 0), std::max<std::int64_t>(y, 0)}, modifiers}));
}

// Three plain decimal numbers separated by ";", the form every terminal
// sends; false for anything else.
inline bool parseThreeNumbers(std::string_view params, std::int64_t (&numbers)[3]) {
    // Each field is capped at nine digits, so the value can never overflow. "35;10;5" gives {35,
    // 10, 5}. An empty field, a sign, a fourth field or trailing bytes sends the caller to the
    // general parse.
    std::size_t i = 0;
    for (int field = 0; field < 3; ++field) {
        const std::size_t start = i;
        std::int64_t value = 0;
        while (i < params.size() && params[i] >= '0' && params[i] <= '9') {
            if (i - start >= 9) return false;
            value = value * 10 + (params[i] - '0');
            ++i;
        }
        if (i == start) return false;
        numbers[field] = value;
        if (field < 2) {
            if (i >= params.size() || params[i] != ';') return false;
            ++i;
        }
    }
    return i == params.size();
}

// SGR mouse: "<" b ";" x ";" y with M (press, motion) or m (release).
void interpretSgrMouse(std::string_view params, bool release, std::vector<InputEvent>& events) {
    std::int64_t numbers[3] = {0, 0, 0};
    if (parseThreeNumbers(params, numbers)) {
        // SGR coordinates start at 1, and points start at 0. pushMouse clamps anything that falls
        // below 0.
        pushMouse(events, numbers[0], numbers[1] - 1, numbers[2] - 1, release);
        return;
    }
    // General path: split on ";", skip empty fields and fields that are not integers, and keep the
    // rest. "0;;12;+4" gives {0, 12, 4}. Exactly three numbers are needed; a fourth drops the
    // whole report.
    int count = 0;
    std::size_t start = 0;
    while (start <= params.size()) {
        std::size_t end = params.find(';', start);
        if (end == std::string_view::npos) end = params.size();
        const std::string_view field = params.substr(start, end - start);
        if (!field.empty()) {
            if (auto value = parseInteger(field)) {
                if (count == 3) return;  // more than three numbers
                numbers[count++] = *value;
            }
        }
        start = end + 1;
    }
    if (count != 3) return;
    pushMouse(events, numbers[0], numbers[1] - 1, numbers[2] - 1, release);
}

// The value of one parameter field: the first non-empty piece before any
// colon-separated sub-parameters, absent when empty or not a number.
std::optional<std::int64_t> fieldValue(std::string_view field) {
    // "5:3" gives 5, ":7" gives 7, and "1::2" gives 1. The first non-empty piece decides, so
    // ":x:4" is absent rather than 4.
    std::size_t start = 0;
    while (start <= field.size()) {
        std::size_t end = field.find(':', start);
        if (end == std::string_view::npos) end = field.size();
        const std::string_view piece = field.substr(start, end - start);
        if (!piece.empty()) return parseInteger(piece);
        if (end == field.size()) break;
        start = end + 1;
    }
    return std::nullopt;
}

// The first two parameters when the text holds only digits and ";" (what
// keys send): empty fields are absent. False when the general parse is needed.
inline bool parsePlainValues(std::string_view params, std::optional<std::int64_t>& first,
                             std::optional<std::int64_t>& second, std::size_t& count) {
    // "1;5" gives first 1, second 5 and count 2. An empty text gives first absent and count 1,
    // with a true result. ";5" leaves first absent. A field of ten or more digits returns false,
    // so the general parse and its range checks take over.
    std::size_t i = 0;
    count = 0;
    while (count < 2) {
        const std::size_t start = i;
        std::int64_t value = 0;
        while (i < params.size() && params[i] >= '0' && params[i] <= '9') {
            if (i - start >= 9) return false;
            value = value * 10 + (params[i] - '0');
            ++i;
        }
        std::optional<std::int64_t> field;
        if (i > start) field = value;
        if (count == 0) first = field; else second = field;
        ++count;
        if (i == params.size()) return true;
        if (params[i] != ';') return false;
        ++i;
    }
    // Further fields play no part, but must be plain too.
    for (; i < params.size(); ++i) {
        if (!((params[i] >= '0' && params[i] <= '9') || params[i] == ';')) return false;
    }
    return true;
}

void interpretCsi(std::string_view params, unsigned char final, std::vector<InputEvent>& events) {
    // The "<" prefix is checked before the switch because otherwise "M" and "m" are not finals
    // that produce anything.
    if (!params.empty() && params.front() == '<' && (final == 'M' || final == 'm')) {
        interpretSgrMouse(params.substr(1), final == 'm', events);
        return;
    }
    switch (final) {
    case 'I':
    case 'O':
        // A focus report counts only with no parameters. Anything else is consumed as skipped.
        if (params.empty()) events.push_back(InputEvent::focus(final == 'I'));
        return;
    case 'Z':
        // Back-tab always carries shift, whatever parameters came with it.
        pushKey<KeyCode::BackTab>(events, Modifiers::shift);
        return;
    case 'A': case 'B': case 'C': case 'D': case 'F': case 'H':
    case 'P': case 'Q': case 'R': case 'S': case '~': case 'u':
        break;
    default:
        return;
    }

    // The first two values are all that any of these keys look at.
    std::optional<std::int64_t> first, second;
    std::size_t count = 0;
    // Fallback for parameters with colons, signs or long numbers. Each ";" field goes through
    // fieldValue, so sub-parameters after ":" are ignored and a field that is not a number leaves
    // its value absent.
    if (!parsePlainValues(params, first, second, count)) {
        first.reset();
        second.reset();
        count = 0;
        std::size_t start = 0;
        while (count < 2) {
            std::size_t end = params.find(';', start);
            const bool last = end == std::string_view::npos;
            if (last) end = params.size();
            const auto value = fieldValue(params.substr(start, end - start));
            if (count == 0) first = value; else second = value;
            ++count;
            if (last) break;
            start = end + 1;
        }
    }
    Modifiers modifiers;
    // The second parameter is 1 plus a bit mask, so an absent value or 1 means no modifier. For
    // example, "1;5" gives m 4 (control), "1;3" gives m 2 (alt) and "1;6" gives m 5 (shift and
    // control). Bit 8 is also reported as alt.
    if (count >= 2 && second && *second > 1) {
        const std::int64_t m = *second - 1;
        if (m & 1) modifiers.insert(Modifiers::shift);
        if ((m & 2) || (m & 8)) modifiers.insert(Modifiers::alt);
        if (m & 4) modifiers.insert(Modifiers::control);
    }

    switch (final) {
    case 'A': pushKey<KeyCode::Up>(events, modifiers); return;
    case 'B': pushKey<KeyCode::Down>(events, modifiers); return;
    case 'C': pushKey<KeyCode::Right>(events, modifiers); return;
    case 'D': pushKey<KeyCode::Left>(events, modifiers); return;
    case 'F': pushKey<KeyCode::End>(events, modifiers); return;
    case 'H': pushKey<KeyCode::Home>(events, modifiers); return;
    case 'P': pushKey(events, KeyCode::function(1), modifiers); return;
    case 'Q': pushKey(events, KeyCode::function(2), modifiers); return;
    case 'R': pushKey(events, KeyCode::function(3), modifiers); return;
    case 'S': pushKey(events, KeyCode::function(4), modifiers); return;
    case '~': {
        // With no first parameter nothing is pushed, so csi reports the sequence as skipped.
        if (!first) return;
        const std::int64_t v = *first;
        std::optional<KeyCode> code;
        // 1 and 7 are Home and 4 and 8 are End. 11–15 map to F1–F5, 17–21 to F6–F10 and 23–24 to
        // F11–F12, so 16 and 22 map to nothing. An unmapped number pushes nothing.
        if (v == 1 || v == 7) code = KeyCode::home();
        else if (v == 2) code = KeyCode::insert();
        else if (v == 3) code = KeyCode::deleteKey();
        else if (v == 4 || v == 8) code = KeyCode::end();
        else if (v == 5) code = KeyCode::pageUp();
        else if (v == 6) code = KeyCode::pageDown();
        else if (v >= 11 && v <= 15) code = KeyCode::function(v - 10);
        else if (v >= 17 && v <= 21) code = KeyCode::function(v - 11);
        else if (v >= 23 && v <= 24) code = KeyCode::function(v - 12);
        if (code) pushKey(events, std::move(*code), modifiers);
        return;
    }
    case 'u': {
        if (!first) return;
        const std::int64_t v = *first;
        // The first parameter is a code point. 9, 13, 27 and 127 become named keys. Any other
        // value that is a Unicode scalar value becomes a character; out-of-range values and
        // surrogates push nothing.
        if (v == 9) pushKey<KeyCode::Tab>(events, modifiers);
        else if (v == 13) pushKey<KeyCode::Enter>(events, modifiers);
        else if (v == 27) pushKey<KeyCode::Escape>(events, modifiers);
        else if (v == 127) pushKey<KeyCode::Backspace>(events, modifiers);
        else if (v >= 0 && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
            Utf8::append(std::get<KeyCode::Character>(emplaceKey(events, modifiers).code.value).value,
                         static_cast<char32_t>(v));
        }
        return;
    }
    default:
        return;
    }
}

}  // namespace

std::vector<InputEvent> InputDecoder::feed(std::string_view bytes) {
    std::vector<InputEvent> events;
    feed(bytes, events);
    return events;
}

// When a tail is left from the last call, the new input is appended to it and the whole string is
// moved into `work`, so `buffer_` is empty while decoding and `data` views `work`. Otherwise
// `data` views the input directly.
void InputDecoder::feed(std::string_view input, std::vector<InputEvent>& events) {
    std::string work;
    std::string_view data = input;
    if (!buffer_.empty()) {
        buffer_.append(input);
        work.swap(buffer_);
        data = work;
    }

    std::size_t i = 0;
    while (i < data.size()) {
        // continuePaste returns the index to resume from, either past the end marker or at the end
        // of `data`.
        if (pasteOpen_) {
            i = continuePaste(data, i, events);
            continue;
        }
        // Skips the rest of an over-long control sequence: parameter bytes 0x20–0x3F up to and
        // including the final byte. If the final byte has not arrived, the flag stays set and the
        // skip goes on in the next feed.
        if (discarding_) {
            while (i < data.size() && byteAt(data, i) >= 0x20 && byteAt(data, i) <= 0x3F) ++i;
            if (i == data.size()) break;
            ++i;  // the final byte of the overlong sequence
            discarding_ = false;
            continue;
        }
        const unsigned char b = byteAt(data, i);
        if (b >= 0x20 && b <= 0x7E) {
            // Printable ASCII is the bulk of typed input: one key per byte.
            pushCharacter(events, static_cast<char>(b));
            ++i;
            continue;
        }
        // The start marker is matched only when all six bytes are present. A partial marker
        // reaches csi, which reports incomplete while only parameter bytes follow, so it is
        // buffered and matched here once the rest arrives.
        if (b == 0x1B && data.size() - i >= pasteStart.size() && data.substr(i, pasteStart.size()) == pasteStart) {
            pasteOpen_ = true;
            i += pasteStart.size();
            continue;
        }
        const Step s = step(data, i, events);
        if (s.outcome == Outcome::incomplete) {
            // A control sequence that keeps growing is dropped, so the
            // undecoded tail stays short whatever arrives.
            if (data.size() - i > maximumSequenceBytes + 2) {
                discarding_ = true;
                i = data.size();
            }
            // Whatever is incomplete stays from `i` onward and is stored in `buffer_` below.
            break;
        }
        i += s.consumed;
    }

    // In paste mode every byte has already gone into the paste or been consumed, so nothing is
    // kept.
    if (pasteOpen_ || i >= data.size()) {
        buffer_.clear();
    } else {
        // The tail is copied out here because `data` may view `work`, which is destroyed on
        // return.
        buffer_.assign(data.substr(i));
    }
}

std::size_t InputDecoder::continuePaste(std::string_view data, std::size_t i, std::vector<InputEvent>& events) {
    const std::size_t available = data.size() - i;

    // An end marker that began in the bytes collected before.
    if (!pasteTail_.empty()) {
        // The tail plus up to five new bytes catches a marker that began in earlier bytes.
        // Example: the tail ends "x\x1b[20" and the new bytes start "1~"; q is 1 and the tail size
        // is 5. The stored paste then loses its last 4 bytes, and decoding resumes 2 bytes in,
        // just past "~". A match at q >= tail lies wholly in the new bytes and is found below.
        const std::size_t tail = pasteTail_.size();
        std::string joint = pasteTail_;
        joint.append(data.substr(i, std::min(available, pasteEnd.size() - 1)));
        const std::size_t q = joint.find(pasteEnd);
        if (q != std::string::npos && q < tail) {
            closePaste({}, tail - q, events);
            return i + (q + pasteEnd.size() - tail);
        }
    }

    // The end marker among the new bytes, looked for only as far as the
    // size limit allows.
    const std::size_t room = pasteSize_ < maximumPasteBytes ? maximumPasteBytes - pasteSize_ : 0;
    // `room` is what the size limit still allows. The window reaches past it by one marker length,
    // so a marker that starts right at the limit is still found.
    const std::size_t window = std::min(available, room + pasteEnd.size());
    const std::size_t p = data.substr(i, window).find(pasteEnd);
    if (p != std::string_view::npos) {
        closePaste(data.substr(i, p), 0, events);
        return i + p + pasteEnd.size();
    }
    // This holds only when the window is full (room + 6 bytes) with no marker inside, so no marker
    // can still arrive within the limit.
    if (pasteSize_ + window >= maximumPasteBytes + pasteEnd.size()) {
        // No end marker within the limit: deliver what came and decode the
        // rest as ordinary input, so a lost marker never locks the input.
        std::size_t cut = room;
        // The cut backs up over at most three continuation bytes so a UTF-8 character is not
        // split. For example, with room 10 and a continuation byte at offset 10, the cut becomes
        // 9, and the lead byte at 9 is decoded as ordinary input.
        const std::size_t limit = cut >= 3 ? cut - 3 : 0;
        while (cut > limit && (byteAt(data, i + cut) & 0xC0) == 0x80) --cut;
        closePaste(data.substr(i, cut), 0, events);
        return i + cut;
    }
    // No marker and no limit reached: every remaining byte joins the paste.
    appendPaste(data.substr(i));
    return data.size();
}

// Bytes are stored in chunks of about 64 KiB, so a long paste grows without re-copying what it
// already holds.
void InputDecoder::appendPaste(std::string_view bytes) {
    constexpr std::size_t chunkSize = 64 * 1024;
    pasteSize_ += bytes.size();
    // Keeps the last five bytes of the paste so far. Appending 2 bytes to a 5-byte tail keeps the
    // last 5 of the 7.
    const std::size_t keep = pasteEnd.size() - 1;
    if (bytes.size() >= keep) {
        pasteTail_.assign(bytes.substr(bytes.size() - keep));
    } else {
        pasteTail_.append(bytes);
        if (pasteTail_.size() > keep) pasteTail_.erase(0, pasteTail_.size() - keep);
    }
    while (!bytes.empty()) {
        // A new chunk starts only when the last one has filled its reserved capacity.
        if (pasteChunks_.empty() || pasteChunks_.back().size() == pasteChunks_.back().capacity()) {
            pasteChunks_.emplace_back().reserve(chunkSize);
        }
        std::string& chunk = pasteChunks_.back();
        const std::size_t take = std::min(bytes.size(), chunk.capacity() - chunk.size());
        chunk.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
    }
}

void InputDecoder::closePaste(std::string_view lastPart, std::size_t dropFromEnd, std::vector<InputEvent>& events) {
    std::string raw;
    raw.reserve(pasteSize_ + lastPart.size());
    for (const std::string& chunk : pasteChunks_) raw.append(chunk);
    // `dropFromEnd` removes the part of the end marker that was already stored. It never exceeds
    // the tail, and the tail bytes are all counted in `pasteSize_`, so the size cannot go below
    // zero.
    raw.resize(raw.size() - dropFromEnd);
    raw.append(lastPart);
    pasteChunks_.clear();
    pasteSize_ = 0;
    pasteTail_.clear();
    pasteOpen_ = false;
    // The paste is delivered as valid UTF-8; invalid bytes are repaired rather than passed on.
    events.push_back(InputEvent::paste(Utf8::isValid(raw) ? std::move(raw) : Utf8::repaired(raw)));
}

// Single-byte controls map to keys, consuming one byte each. 0x00 becomes control-space.
InputDecoder::Step InputDecoder::step(std::string_view data, std::size_t i, std::vector<InputEvent>& events) const {
    const unsigned char b = byteAt(data, i);
    switch (b) {
    case 0x0D: pushKey<KeyCode::Enter>(events); return {Outcome::decoded, 1};
    case 0x7F:
    case 0x08: pushKey<KeyCode::Backspace>(events); return {Outcome::decoded, 1};
    case 0x09: pushKey<KeyCode::Tab>(events); return {Outcome::decoded, 1};
    case 0x00: pushCharacter(events, ' ', Modifiers::control); return {Outcome::decoded, 1};
    case 0x1B: return escape(data, i, events);
    default: break;
    }
    // 0x01–0x1A become control plus a lowercase letter: 0x03 is control-c and 0x0A is control-j.
    // 0x1B never gets here; it is handled as an escape.
    if (b <= 0x1A) {
        pushCharacter(events, static_cast<char>(b + 0x60), Modifiers::control);
        return {Outcome::decoded, 1};
    }
    // 0x1C–0x1F become control plus "\", "]", "^" or "_".
    if (b <= 0x1F) {
        pushCharacter(events, static_cast<char>(b + 0x40), Modifiers::control);
        return {Outcome::decoded, 1};
    }
    // Reached only through escape's call at i + 1, since feed handles these bytes itself.
    if (b <= 0x7E) {
        pushCharacter(events, static_cast<char>(b));
        return {Outcome::decoded, 1};
    }
    return utf8(data, i, events);
}

InputDecoder::Step InputDecoder::escape(std::string_view data, std::size_t i,
                                       std::vector<InputEvent>& events) const {
    // A trailing escape is incomplete; flushPending turns it into an Escape key if nothing
    // follows.
    if (i + 1 >= data.size()) return {Outcome::incomplete, 0};
    const unsigned char next = byteAt(data, i + 1);
    // Only the first escape is consumed, so the second starts the next step.
    if (next == 0x1B) {
        pushKey<KeyCode::Escape>(events);
        return {Outcome::decoded, 1};
    }
    if (next == 'O') {
        if (i + 2 >= data.size()) return {Outcome::incomplete, 0};
        std::optional<KeyCode> code;
        switch (byteAt(data, i + 2)) {
        case 'A': code = KeyCode::up(); break;
        case 'B': code = KeyCode::down(); break;
        case 'C': code = KeyCode::right(); break;
        case 'D': code = KeyCode::left(); break;
        case 'F': code = KeyCode::end(); break;
        case 'H': code = KeyCode::home(); break;
        case 'P': code = KeyCode::function(1); break;
        case 'Q': code = KeyCode::function(2); break;
        case 'R': code = KeyCode::function(3); break;
        case 'S': code = KeyCode::function(4); break;
        // An unknown third byte drops all three bytes without an event.
        default: return {Outcome::skipped, 3};
        }
        pushKey(events, std::move(*code));
        return {Outcome::decoded, 3};
    }
    if (next == '[') return csi(data, i, events);

    // An escape before other input acts as Alt. The next input is decoded on its own; if its key
    // accepts Alt, Alt is added. Otherwise a separate Escape key is inserted before it. Either way
    // the escape byte is counted in `consumed`.
    const std::size_t before = events.size();
    const Step inner = step(data, i + 1, events);
    if (inner.outcome == Outcome::incomplete) return inner;
    if (events.size() > before) {
        if (auto* key = std::get_if<InputEvent::Key>(&events.back().value)) {
            if (!takesAlt(key->event)) {
                events.insert(events.end() - 1, InputEvent::key(KeyEvent{KeyCode::escape(), Modifiers{}}));
                return {inner.outcome, inner.consumed + 1};
            }
            key->event.modifiers.insert(Modifiers::alt);
        }
    }
    return {inner.outcome, inner.consumed + 1};
}

bool InputDecoder::takesAlt(const KeyEvent& key) const {
    const bool ownKey = key.code.is<KeyCode::Enter>() || key.code.is<KeyCode::Tab>() ||
                        key.code.is<KeyCode::Backspace>();
    // Plain keys without control always take Alt. Enter, Tab, Backspace and control combinations
    // take it only when `altMeaning_` is set and accepts the Alt form. Without a callback, ESC
    // then 0x03 gives Escape followed by control-c.
    if (!ownKey && !key.modifiers.contains(Modifiers::control)) return true;
    KeyEvent withAlt = key;
    withAlt.modifiers.insert(Modifiers::alt);
    return altMeaning_ && altMeaning_(withAlt);
}

InputDecoder::Step InputDecoder::csi(std::string_view data, std::size_t i, std::vector<InputEvent>& events) {
    if (i + 2 >= data.size()) return {Outcome::incomplete, 0};
    // The old mouse form sends three raw bytes after "M". The button byte carries an offset of 32,
    // and each coordinate carries 32 plus 1 because it starts at 1.
    if (byteAt(data, i + 2) == 'M') {
        if (i + 5 >= data.size()) return {Outcome::incomplete, 0};
        pushMouse(events, std::int64_t{byteAt(data, i + 3)} - 32, std::int64_t{byteAt(data, i + 4)} - 33,
                  std::int64_t{byteAt(data, i + 5)} - 33, std::nullopt);
        return {Outcome::decoded, 6};
    }
    // Parameter and intermediate bytes run up to the final byte. `consumed` covers everything from
    // the escape through that final byte.
    std::size_t j = i + 2;
    while (j < data.size() && byteAt(data, j) >= 0x20 && byteAt(data, j) <= 0x3F) ++j;
    if (j >= data.size()) return {Outcome::incomplete, 0};
    const std::size_t before = events.size();
    interpretCsi(data.substr(i + 2, j - (i + 2)), byteAt(data, j), events);
    // A well-formed sequence that produced no event is reported as skipped, but its bytes are
    // still consumed.
    return {events.size() > before ? Outcome::decoded : Outcome::skipped, j - i + 1};
}

InputDecoder::Step InputDecoder::utf8(std::string_view data, std::size_t i, std::vector<InputEvent>& events) {
    const unsigned char b = byteAt(data, i);
    // Continuation bytes and the lead bytes 0xC0–0xC1 each become one U+FFFD, consuming one byte.
    if (b < 0xC2) {
        pushKey(events, KeyCode::character(Utf8::encode(Utf8::replacementCharacter)));
        return {Outcome::decoded, 1};
    }
    // F0–F4 lead four bytes and C2–DF two. All other lead bytes, including F5–FF, are taken as
    // three bytes long.
    const std::size_t length = (b >= 0xF0 && b <= 0xF4) ? 4 : (b <= 0xDF ? 2 : 3);
    if (data.size() - i < length) return {Outcome::incomplete, 0};
    // A missing continuation byte gives U+FFFD for the lead byte alone, so the byte that broke the
    // sequence is decoded afresh.
    for (std::size_t k = 1; k < length; ++k) {
        if ((byteAt(data, i + k) & 0xC0) != 0x80) {
            pushKey(events, KeyCode::character(Utf8::encode(Utf8::replacementCharacter)));
            return {Outcome::decoded, 1};
        }
    }
    const Utf8::Decoded d = Utf8::decode(data.substr(i, length), 0);
    // A sequence that Utf8::decode rejects, or reads at another length, is replaced by U+FFFD and
    // consumes the whole assumed length.
    if (d.valid && d.length == length) {
        pushKey(events, KeyCode::character(std::string(data.substr(i, length))));
    } else {
        pushKey(events, KeyCode::character(Utf8::encode(Utf8::replacementCharacter)));
    }
    return {Outcome::decoded, length};
}

// A pending escape becomes an Escape key, and a pending "\x1b[" becomes Alt plus "[". Any other
// pending tail is dropped. Paste state is left as it is.
std::vector<InputEvent> InputDecoder::flushPending() {
    std::vector<InputEvent> events;
    if (buffer_ == "\x1b") {
        pushKey<KeyCode::Escape>(events);
    } else if (buffer_ == "\x1b[") {
        pushCharacter(events, '[', Modifiers::alt);
    }
    buffer_.clear();
    discarding_ = false;
    return events;
}

// An open paste is dropped with its bytes, and no paste event is sent.
void InputDecoder::reset() {
    buffer_.clear();
    pasteChunks_.clear();
    pasteSize_ = 0;
    pasteTail_.clear();
    pasteOpen_ = false;
    discarding_ = false;
}

}  // namespace tarv::terminal
