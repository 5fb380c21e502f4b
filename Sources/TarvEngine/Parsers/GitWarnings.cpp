#include "TarvEngine/Parsers/GitWarnings.hpp"

#include <array>
#include <optional>

namespace tarv::engine {

namespace {

// git's prefixes of a problem (it runs in the C locale).
constexpr std::array<std::string_view, 3> problemPrefixes = {"error:", "warning:", "fatal:"};

bool isProblem(std::string_view line) {
    for (auto prefix : problemPrefixes) {
        if (line.starts_with(prefix)) return true;
    }
    return false;
}

bool isIndented(std::string_view line) { return !line.empty() && (line.front() == '\t' || line.front() == ' '); }

// Whether `line` goes on with the kept line `previous`: the indented lines
// of a list, or the next piece of a sentence git broke over several lines
// (the previous one unfinished, this one going on in lower case).
bool continues(std::string_view previous, std::string_view line) {
    if (isIndented(line)) return true;
    const bool unfinished = !previous.empty() && !isIndented(previous) && previous.back() != '.';
    return unfinished && line.front() >= 'a' && line.front() <= 'z';
}

}  // namespace

std::string GitWarnings::reported(std::string_view standardError) {
    std::string out;
    // The last line kept, while the lines that follow may belong to it.
    std::optional<std::string_view> previous;
    std::size_t start = 0;
    while (start < standardError.size()) {
        std::size_t end = standardError.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = standardError.size();
        const std::string_view line = standardError.substr(start, end - start);
        start = end + 1;
        if (!isProblem(line) && !(previous && !line.empty() && continues(*previous, line))) {
            previous.reset();
            continue;
        }
        if (!out.empty()) out += '\n';
        out.append(line);
        previous = line;
    }
    return out;
}

}  // namespace tarv::engine
