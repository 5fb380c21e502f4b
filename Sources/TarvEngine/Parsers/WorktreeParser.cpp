/*
 * Splits `git worktree list --porcelain` output into blocks separated by blank lines and reads
 * each block's lines into a Worktree. The first block in the output is taken as the main worktree.
 */
#include "TarvEngine/Parsers/WorktreeParser.hpp"

#include <optional>
#include <string>

#include "TarvEngine/Parsers/ByteText.hpp"

namespace tarv::engine {

namespace {

// Pieces of `text` between occurrences of "\n\n", empty pieces dropped.
template <class F>
void forEachBlock(std::string_view text, F&& fn) {
    std::size_t start = 0;
    // For example, "a\n\nb" gives "a", then start 3 and "b", then the loop stops at the end;
    // "\n\n\n\n" yields only empty pieces, all dropped.
    while (start <= text.size()) {
        std::size_t end = text.find("\n\n", start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) fn(text.substr(start, end - start));
        if (end == text.size()) break;
        start = end + 2;
    }
}

}  // namespace

std::vector<core::Worktree> WorktreeParser::parse(std::string_view output) {
    std::vector<core::Worktree> worktrees;
    std::size_t number = 0;
    forEachBlock(output, [&](std::string_view block) {
        // number counts skipped blocks too, so a bare or pathless first block leaves no worktree
        // marked main.
        const bool isFirst = number == 0;
        ++number;
        std::optional<std::string_view> path;
        std::string_view head;
        std::optional<std::string_view> branch;
        bool bare = false;
        bool prunable = false;
        bool locked = false;
        bytes::forEachPiece(block, '\n', [&](std::string_view line) {
            if (line.starts_with("worktree ")) {
                path = line.substr(9);
            } else if (line.starts_with("HEAD ")) {
                head = line.substr(5);
            } else if (line.starts_with("branch refs/heads/")) {
                // 18 is the length of "branch refs/heads/"; a detached worktree has no branch line
                // and keeps no branch.
                branch = line.substr(18);
            } else if (line == "bare") {
                bare = true;
            } else if (line == "prunable" || line.starts_with("prunable ")) {
                prunable = true;
            } else if (line == "locked" || line.starts_with("locked ")) {
                locked = true;
            }
        });
        if (!path || bare) return;
        core::Worktree worktree;
        worktree.path = std::string(*path);
        if (branch) worktree.branch = std::string(*branch);
        // head stays empty when the block has no HEAD line.
        worktree.head = std::string(head);
        worktree.isMain = isFirst;
        worktree.isMissing = prunable;
        worktree.isLocked = locked;
        worktrees.push_back(std::move(worktree));
    });
    return worktrees;
}

}  // namespace tarv::engine
