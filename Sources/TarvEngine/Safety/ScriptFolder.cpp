#include "TarvEngine/Safety/ScriptFolder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <random>
#include <system_error>

namespace tarv::engine {

namespace {

[[noreturn]] void fail(const std::string& path, int error) {
    throw std::filesystem::filesystem_error("create private folder", std::filesystem::path(path),
                                            std::error_code(error, std::generic_category()));
}

constexpr std::string_view namePrefix = "tarv-rebase-";
constexpr std::string_view ownerName = "owner";
constexpr std::string_view gitDirectoryName = "gitdir";

// Whether the rebase in progress in `gitDirectory` (if any) names `folder`
// in one of its lists, as it is or as a word for the shell (its exec lines).
bool namedByRebase(const core::FileStore& files, const std::string& gitDirectory, const std::string& folder) {
    std::string quoted = ScriptFolder::shellQuoted(folder);
    quoted.pop_back();
    for (const char* list : {"/rebase-merge/git-rebase-todo", "/rebase-merge/done"}) {
        const auto bytes = files.readFile(gitDirectory + list, core::FileStore::gitFileLimit);
        if (!bytes) continue;
        const std::string_view text = core::byteView(*bytes);
        if (text.find(folder) != std::string_view::npos || text.find(quoted) != std::string_view::npos) return true;
    }
    return false;
}

// Whether the folder at `path` is one to remove now (see `removeLeftovers`).
bool ownerGone(const core::FileStore& files, const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return false;
    const auto gitDirectory =
        files.readFile(path + "/" + std::string(gitDirectoryName), core::FileStore::gitFileLimit);
    if (!gitDirectory) return false;
    // A mark still there is one whose program was stopped, or still runs:
    // taken over only once nobody holds it. A mark that went, went with its
    // program's end.
    const std::string mark = path + "/" + std::string(ownerName);
    if (files.fileExists(mark) && !OwnerMark::takeOver(mark)) return false;
    return !namedByRebase(files, std::string(core::byteView(*gitDirectory)), path);
}

}  // namespace

OwnerMark ScriptFolder::claim(const std::string& path, const std::string& gitDirectory,
                              const core::FileStore& files) {
    OwnerMark owner(path + "/" + std::string(ownerName), "git rebase");
    files.writeFile(path + "/" + std::string(gitDirectoryName), core::toBytes(gitDirectory));
    return owner;
}

void ScriptFolder::removeLeftovers(const core::FileStore& files, const std::string& temporaryDirectory) {
    try {
        for (const auto& name : files.contentsOfDirectory(temporaryDirectory)) {
            if (!name.starts_with(namePrefix)) continue;
            const std::string path = temporaryDirectory + "/" + name;
            try {
                if (ownerGone(files, path)) files.removeItem(path);
            } catch (...) {
                // Left for a later look.
            }
        }
    } catch (...) {
    }
}

void ScriptFolder::create(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0) fail(path, errno);
    // The umask may have taken bits away; the folder gets exactly 0700.
    ::chmod(path.c_str(), 0700);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 07777) != 0700) {
        ::rmdir(path.c_str());
        fail(path, EPERM);
    }
}

std::string ScriptFolder::newName() {
    std::random_device device;
    unsigned char bytes[16];
    for (std::size_t i = 0; i < sizeof bytes; i += 4) {
        const std::uint32_t word = device();
        for (std::size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<unsigned char>(word >> (8 * k));
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string name = "tarv-rebase-";
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) name.push_back('-');
        name.push_back(digits[bytes[i] >> 4]);
        name.push_back(digits[bytes[i] & 0x0F]);
    }
    return name;
}

std::string ScriptFolder::shellQuoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out.push_back(c);
        }
    }
    out.push_back('\'');
    return out;
}

}  // namespace tarv::engine
