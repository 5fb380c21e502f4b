#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Writing a file whole where others may write too (a git folder, a working
// tree, the program's own folders): the bytes go to a draft, a new file
// beside the target created where nothing (nor a link) is, written through
// its descriptor, given its permission bits before any byte, flushed to the
// disk and only then renamed over the target. A reader, or a crash, sees
// the old file or the whole new one, and a link planted where the draft
// goes is never written through. This is the one place that writes a file
// so; every writer of one comes here.
namespace tarv::core::DraftFile {

// Why a write did not happen: the step that failed ("create", "set
// permissions", "write", "flush", "close" or "replace"), the system's error
// number and the draft's name.
struct Failure {
    std::string_view step;
    int error = 0;
    std::string draft;
};

// Writes `bytes` to a draft in the open folder `folder` (AT_FDCWD: names
// from the current folder) and renames it to `name` there. `draftName`
// gives the draft's name (short and unpredictable where others may write);
// while the name it gives is taken it is asked again, up to 100 times, as
// long as it gives another. The draft is created with at most `mode`'s bits
// (0666 less the umask when there is none) and, when `mode` is given, set to
// exactly them before any byte is written. The draft never stays behind.
// None when the file was written.
std::optional<Failure> replaceAt(int folder, const std::string& name, std::string_view bytes,
                                 std::optional<mode_t> mode, const std::function<std::string()>& draftName);

}  // namespace tarv::core::DraftFile
