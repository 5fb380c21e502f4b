/*
 * Writes and reads the message note that lists a snapshot's intent-to-add paths, and adds such
 * paths back to the index. note and listedIn work as a pair: one path per line after the heading,
 * until a blank line or the message's end. addBack passes only the paths the working tree still
 * holds to git's "add -N -f".
 */
#include "TarvEngine/Safety/IntentToAdd.hpp"

#include <filesystem>
#include <system_error>

#include "TarvEngine/Execution/WriteSupport.hpp"

namespace tarv::engine {

std::string IntentToAdd::note(const std::vector<std::string>& paths) {
    std::string text;
    for (const auto& path : paths) {
        // A line feed would split the path across two listed lines, so such a path is dropped.
        if (path.empty() || path.find('\n') != std::string::npos) continue;
        text.append(path).push_back('\n');
    }
    return text.empty() ? text : std::string(heading) + "\n" + text;
}

std::vector<std::string> IntentToAdd::listedIn(std::string_view message) {
    // The note is a paragraph of its own: after the start or a blank line.
    std::vector<std::string> paths;
    const std::string start = std::string(heading) + "\n";
    std::size_t at = message.starts_with(start) ? 0 : message.find("\n\n" + start);
    if (at == std::string_view::npos) return paths;
    // Steps past the heading's own line: the "\n\n" found before the heading is two bytes long.
    at = message.find('\n', at == 0 ? 0 : at + 2) + 1;
    while (at < message.size() && message[at] != '\n') {
        // The last line may have no line feed, so find gives npos and the line runs to the
        // message's end.
        const std::size_t end = std::min(message.find('\n', at), message.size());
        paths.emplace_back(message.substr(at, end - at));
        at = end + 1;
    }
    return paths;
}

void IntentToAdd::addBack(const GitExecutor& executor, const std::string& repository,
                          const std::vector<std::string>& paths, std::stop_token stop) {
    std::vector<std::string> present;
    for (const auto& path : paths) {
        std::error_code error;
        // symlink_status does not follow links, so a link counts even when its target is gone.
        const auto kind = std::filesystem::symlink_status(std::filesystem::path(repository) / path, error).type();
        if (kind == std::filesystem::file_type::regular || kind == std::filesystem::file_type::symlink) {
            present.push_back(path);
        }
    }
    // "-f": the user added them so, ignored or not.
    write::runWithPathsOnInput(executor, {"add", "-N", "-f"}, present, repository, write::writingPaths(), stop);
}

}  // namespace tarv::engine
