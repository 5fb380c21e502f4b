#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "TarvCore/Ports/FileStore.hpp"
#include "TarvCore/Ports/PlacedEntry.hpp"
#include "TarvSystem/FileSystem/WorkingTreeFolder.hpp"

namespace tarv::system {

// An entry of a working tree written a piece at a time beside its place,
// under a fresh hidden name nobody can guess (FileStore's temporary form),
// through its folder opened without following links, then renamed over
// whatever file or link is at its path: a reader sees the old entry or the
// whole new one. A file's bytes go straight to the disk; a link's target
// is gathered (it is short) and the link made at `finish`. Dropped before
// `finish`, it removes what it wrote. Failures throw
// std::filesystem::filesystem_error naming the entry's path.
class LocalPlacedEntry final : public core::PlacedEntry {
public:
    // Reaches the folder (making the missing ones), refuses a folder at the
    // path (EISDIR) and, for a file, creates it under its temporary name.
    LocalPlacedEntry(const std::string& root, const std::string& path, core::FileStore::WorkingTreeEntry kind);
    ~LocalPlacedEntry() override;
    LocalPlacedEntry(const LocalPlacedEntry&) = delete;
    LocalPlacedEntry& operator=(const LocalPlacedEntry&) = delete;

    void append(std::string_view bytes) override;
    void finish() override;
    // renameat2 with RENAME_NOREPLACE; where the file system lacks it, a
    // hard link under the entry's name (which fails where one stands), then
    // the temporary name goes.
    bool finishWithoutReplacing() override;

private:
    // Throws the error `error` of the write, once what was written went.
    [[noreturn]] void fail(int error);
    // Ends the writing: the link made under its temporary name, the file
    // closed.
    void complete();

    WorkingTreeFolder folder_;
    core::FileStore::WorkingTreeEntry kind_;
    // The temporary name once something stands under it.
    std::optional<std::string> temporary_;
    int fd_ = -1;
    std::string linkTarget_;
    bool finished_ = false;
};

}  // namespace tarv::system
