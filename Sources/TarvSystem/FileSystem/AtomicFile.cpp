#include "TarvSystem/FileSystem/AtomicFile.hpp"

#include "TarvCore/Files/DraftFile.hpp"
#include "TarvSystem/FileSystem/FileErrors.hpp"
#include "TarvSystem/IPC/SecureRandom.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tarv::system::AtomicFile {

namespace {

// The temporary file's name: short and of one length whatever the file's
// own name (a name near the system's limit leaves no room to add to it),
// and one nobody can guess.
std::string temporaryName() {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(SecureRandom::next64()));
    return std::string(".tarv-tmp-") + text;
}

// Where the new content goes: names are looked up in `folder` (AT_FDCWD
// for the process's folder), the temporary file beside `name`.
struct Target {
    int folder;
    std::string temporaryPrefix;  // the folder part of the temporary file's name, "" or ending in "/"
    std::string name;
    const std::string& path;
};

void replace(const Target& target, std::span<const std::uint8_t> bytes, std::optional<mode_t> mode,
             const std::function<void()>& flushFolder) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const auto failure = core::DraftFile::replaceAt(target.folder, target.name, text, mode,
                                                    [&] { return target.temporaryPrefix + temporaryName(); });
    if (failure) {
        if (failure->step == "create") throwFileError("create temporary file", failure->draft, failure->error);
        throwFileError(std::string(failure->step).c_str(), target.path, failure->error);
    }
    // Make the rename itself durable; a failure here changes nothing that a
    // reader could see, so it is not reported.
    flushFolder();
}

}  // namespace

void write(const std::string& path, std::span<const std::uint8_t> bytes, std::optional<mode_t> mode) {
    if (path.empty() || path.back() == '/') throwFileError("write file", path, EISDIR);
    const std::string folder = parentFolder(path);
    replace({AT_FDCWD, folder + "/", path, path}, bytes, mode, [&] {
        const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd >= 0) {
            ::fsync(folderFd);
            ::close(folderFd);
        }
    });
}

void writeAt(int folder, const std::string& name, const std::string& path, std::span<const std::uint8_t> bytes,
             std::optional<mode_t> mode) {
    if (name.empty() || name.find('/') != std::string::npos) throwFileError("write file", path, EINVAL);
    replace({folder, "", name, path}, bytes, mode, [&] { ::fsync(folder); });
}

}  // namespace tarv::system::AtomicFile
