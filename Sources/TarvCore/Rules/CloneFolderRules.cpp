/*
 * Checks whether a folder name given for a clone is one path component other than ".", "..", or a
 * form of ".git". isAllowed adds the empty and "/" tests to isReserved, which relies on
 * isGitFolder.
 */
#include "TarvCore/Rules/CloneFolderRules.hpp"

#include <algorithm>

namespace tarv::core::CloneFolderRules {

namespace {

char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool isGitFolder(std::string_view name) {
    // Trailing dots and spaces go first, so ".GIT. ." keeps ".GIT" and matches. "..." leaves
    // nothing and returns false.
    const std::size_t end = name.find_last_not_of(". ");
    if (end == std::string_view::npos) return false;
    const std::string_view kept = name.substr(0, end + 1);
    constexpr std::string_view git = ".git";
    return kept.size() == git.size() && std::equal(kept.begin(), kept.end(), git.begin(),
                                                   [](char a, char b) { return lowered(a) == b; });
}

}  // namespace

bool isReserved(std::string_view name) { return name == "." || name == ".." || isGitFolder(name); }

bool isAllowed(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && !isReserved(name);
}

}  // namespace tarv::core::CloneFolderRules
