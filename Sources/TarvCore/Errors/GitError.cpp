/*
 * Turns a GitError into developer text: what() names the held case by its index in the variant,
 * and description() starts from that name and adds the held case's payload.
 */
#include "TarvCore/Errors/GitError.hpp"

namespace tarv::core {

const char* GitError::what() const noexcept {
    // The indexes follow the declaration order of GitError::Value, and the default covers the last
    // case, NoWorkingTree, so reordering the variant would mislabel cases.
    switch (value.index()) {
    case 0: return "GitError.commandFailed";
    case 1: return "GitError.invalidOutput";
    case 2: return "GitError.invalidArgument";
    case 3: return "GitError.notARepository";
    case 4: return "GitError.gitNotFound";
    case 5: return "GitError.folderGone";
    default: return "GitError.noWorkingTree";
    }
}

std::string GitError::description() const {
    std::string out = what();
    if (const auto* failed = std::get_if<CommandFailed>(&value)) {
        // For example, exit 128 from a fetch reads "GitError.commandFailed(git fetch, exit 128): "
        // followed by git's trimmed stderr.
        out += "(" + failed->command + ", exit " + std::to_string(failed->exitCode) + "): " + failed->stderr;
    } else if (const auto* output = std::get_if<InvalidOutput>(&value)) {
        out += ": " + output->message;
    } else if (const auto* argument = std::get_if<InvalidArgument>(&value)) {
        out += ": " + argument->message;
    } else if (const auto* notRepository = std::get_if<NotARepository>(&value)) {
        out += ": " + notRepository->path;
    } else if (const auto* missing = std::get_if<GitNotFound>(&value); missing && !missing->path.empty()) {
        out += ": " + missing->path + ": " + missing->said;
        if (missing->exitCode) out += "exit " + std::to_string(*missing->exitCode);
    } else if (const auto* gone = std::get_if<FolderGone>(&value)) {
        out += ": " + gone->path;
    } else if (const auto* gitFolder = std::get_if<NoWorkingTree>(&value)) {
        out += ": " + gitFolder->path;
    }
    return out;
}

}  // namespace tarv::core
