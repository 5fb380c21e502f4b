// libFuzzer target: conflicted files hold anything. Parsing must never fail;
// a text without conflicts renders back unchanged; a rendered document
// parses back to the same document; resolving removes exactly one block; a
// block in git's own form whose label (the input's first line, less an
// opening marker and its blank) has no white space at its ends is written
// back byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "TarvCore/Models/ConflictDocument.hpp"
#include "TarvCore/Text/Unicode.hpp"

namespace {

// Whether the scalar that starts at `position` is white space.
bool whiteSpaceAt(std::string_view bytes, std::size_t position) {
    const auto scalar = tarv::core::text::decodeScalar(bytes, position);
    return scalar.valid && tarv::core::text::isWhitespace(scalar.scalar);
}

// Whether `label` starts or ends with white space.
bool whiteSpaceAtAnEnd(std::string_view label) {
    if (label.empty()) return false;
    if (whiteSpaceAt(label, 0)) return true;
    std::size_t last = 0;
    for (std::size_t position = 0; position < label.size();) {
        last = position;
        position += tarv::core::text::decodeScalar(label, position).length;
    }
    return whiteSpaceAt(label, last);
}

void labelKept(std::string_view input) {
    std::string_view label = input.substr(0, input.find('\n'));
    if (label.starts_with("<<<<<<< ")) label.remove_prefix(8);
    if (label.find('\r') != std::string_view::npos || whiteSpaceAtAnEnd(label)) return;
    const std::string marked = label.empty() ? std::string() : " " + std::string(label);
    const std::string block = "<<<<<<<" + marked + "\nmine\n=======\ntheirs\n>>>>>>>" + marked + "\n";
    if (tarv::core::ConflictDocument::parse(block).render() != block) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarv::core;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const ConflictDocument document = ConflictDocument::parse(input);
    const std::string rendered = document.render();
    const std::int64_t count = document.conflictCount();
    if (count == 0 && rendered != input) std::abort();
    if (ConflictDocument::parse(rendered) != document) std::abort();

    const auto rows = document.rows();
    for (std::int64_t block = -1; block <= count; ++block) {
        const auto header = document.headerRow(block);
        if (header.has_value() != (block >= 0 && block < count)) std::abort();
        if (header) {
            const auto* row = std::get_if<ConflictRow::Header>(&rows.at(static_cast<std::size_t>(*header)).value);
            if (row == nullptr || row->block != block) std::abort();
        }
    }
    for (std::int64_t block = 0; block < count && block < 4; ++block) {
        for (ConflictChoice choice : {ConflictChoice::current, ConflictChoice::incoming, ConflictChoice::both}) {
            const ConflictDocument resolved = document.resolving(block, choice);
            if (resolved.conflictCount() != count - 1) std::abort();
            (void)resolved.render();
        }
    }
    if (document.resolving(count, ConflictChoice::both) != document) std::abort();
    labelKept(input);
    return 0;
}
