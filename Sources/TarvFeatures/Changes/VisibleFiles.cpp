/*
 * Builds the file list's rows from a state and a status, holding references to both. With a blank
 * filter the rows are the status's files themselves; otherwise pointers to the matching files are
 * collected once, here. `inclusion` answers the include-all box from the state's counts when every
 * file is shown, and row by row when a filter is active.
 */
#include "TarvFeatures/Changes/VisibleFiles.hpp"

#include "TarvFeatures/Changes/ChangesState.hpp"
#include "TarvFeatures/Changes/SubstringFilter.hpp"

namespace tarv::features {

VisibleFiles::VisibleFiles(const ChangesState& changes, const core::WorkingTreeStatus& status)
    : changes_(changes), status_(status) {
    const SubstringFilter query(changes.filter.text());
    everyFile_ = query.isEmpty();
    if (everyFile_) {
        count_ = static_cast<std::int64_t>(status.files.size());
        return;
    }
    for (const auto& file : status.files) {
        // The pointers stay valid only while `status.files` is unchanged.
        if (query.matches(file.path)) filtered_.push_back(&file);
    }
    count_ = static_cast<std::int64_t>(filtered_.size());
}

const core::FileChange& VisibleFiles::operator[](std::int64_t index) const {
    const auto i = static_cast<std::size_t>(index);
    // There is no bounds check, so `index` must lie in [0, size()).
    return everyFile_ ? status_.files[i] : *filtered_[i];
}

std::optional<std::int64_t> VisibleFiles::indexOf(const std::string& path) const {
    // Linear scan over the shown rows; with a blank filter this covers every file of the status.
    for (std::int64_t i = 0; i < count_; ++i) {
        if ((*this)[i].path == path) return i;
    }
    return std::nullopt;
}

VisibleFiles::Inclusion VisibleFiles::inclusion() const {
    if (count_ == 0) return Inclusion::none;
    if (everyFile_) {
        // Every row is a file of the status: the counts answer. The copies
        // left unticked are all of `excluded` when the rest is in.
        if (changes_.includedCount(status_) == 0) return Inclusion::none;
        // When every excluded path is an unticked copy, the rest is in. For example, 2 excluded
        // paths that are both unticked copies give 2 == 2. One excluded ordinary file makes the
        // sizes differ, and the answer is "some".
        const bool rest = static_cast<std::int64_t>(changes_.excluded.size()) == changes_.untickedCopies();
        return rest && changes_.partial.empty() ? Inclusion::all : Inclusion::some;
    }
    bool every = true;
    bool any = false;
    for (std::int64_t i = 0; i < count_; ++i) {
        const std::string& path = (*this)[i].path;
        if (!changes_.takesIncludeAll(path)) continue;  // never included, or only by its own tick
        const bool included = !changes_.excluded.contains(path);
        any = any || included;
        // A partly chosen row still counts as included, but it rules out "all".
        every = every && included && !changes_.partial.contains(path);
    }
    if (!any) return Inclusion::none;
    return every ? Inclusion::all : Inclusion::some;
}

// This does not depend on the filter; hidden paths answer the same way.
bool VisibleFiles::isIncluded(const std::string& path) const { return changes_.includes(path); }

}  // namespace tarv::features
