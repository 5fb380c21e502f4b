#include "TarvEngine/Parsers/GitWarnings.hpp"

#include <array>

namespace tarv::engine {

namespace {

// git's prefixes of a problem (it runs in the C locale): its errors, and the
// warnings that say the working tree is not what git just made it: a file or
// a folder it could not remove, paths that collided. Other warnings (line
// endings it will convert, a redirected remote) are routine and left out.
constexpr std::array<std::string_view, 5> problemPrefixes = {
    "error:",
    "fatal:",
    "warning: unable to unlink ",
    "warning: unable to rmdir ",
    "warning: the following paths have collided",
};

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
    // A line with git's own prefix is a message of its own.
    for (auto prefix : {"warning:", "hint:", "error:", "fatal:"}) {
        if (line.starts_with(prefix)) return false;
    }
    const bool unfinished = !previous.empty() && !isIndented(previous) && previous.back() != '.';
    return unfinished && line.front() >= 'a' && line.front() <= 'z';
}

}  // namespace

std::string GitWarnings::reported(std::string_view standardError) {
    std::string out;
    // The last line kept, while the lines that follow may belong to it.
    std::string_view previous;
    bool keeping = false;
    std::size_t start = 0;
    while (start < standardError.size()) {
        std::size_t end = standardError.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = standardError.size();
        const std::string_view line = standardError.substr(start, end - start);
        start = end + 1;
        if (!isProblem(line) && !(keeping && !line.empty() && continues(previous, line))) {
            keeping = false;
            continue;
        }
        if (!out.empty()) out += '\n';
        out.append(line);
        previous = line;
        keeping = true;
    }
    return out;
}

}  // namespace tarv::engine
