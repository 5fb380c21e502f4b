#include "TarvEngine/Safety/AsideFiles.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <set>
#include <system_error>

#include "TarvCore/Errors/GitError.hpp"
#include "TarvEngine/Safety/ObjectHash.hpp"
#include "TarvEngine/Safety/UnpredictableName.hpp"

namespace tarv::engine {

namespace {

// The folder part of `path` ("" for the top), with its "/".
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A link's target as it stands at `path` (none when it is no link).
std::optional<std::string> linkTarget(const std::string& path) {
    std::array<char, core::FileStore::linkTargetLimit + 1> target{};
    const ssize_t size = ::readlink(path.c_str(), target.data(), target.size());
    if (size < 0 || static_cast<std::size_t>(size) >= target.size()) return std::nullopt;
    return std::string(target.data(), static_cast<std::size_t>(size));
}

}  // namespace

std::vector<AsideFiles::Moved> AsideFiles::move(const core::FileStore& files, const std::string& repository,
                                                const std::vector<std::string>& paths) {
    const std::string stem = std::string(prefix) + std::to_string(::getpid()) + "-";
    std::vector<Moved> moved;
    for (const auto& path : paths) {
        const std::string name = stem + UnpredictableName::hex(16);
        try {
            if (files.moveAsideInWorkingTree(repository, path, name)) moved.push_back({path, folderOf(path) + name});
        } catch (const std::system_error& error) {
            putBack(files, repository, moved);
            throw core::GitError::commandFailed("mv " + path, 1,
                                                "cannot move " + path + " aside: " + error.code().message());
        }
    }
    return moved;
}

void AsideFiles::putBack(const core::FileStore& files, const std::string& repository, const std::vector<Moved>& moved) {
    for (const auto& entry : moved) {
        try {
            files.moveAsideInWorkingTree(repository, entry.aside, nameOf(entry.path));
        } catch (...) {
        }
    }
}

void AsideFiles::remove(const core::FileStore& files, const std::string& repository, const std::vector<Moved>& moved) {
    for (const auto& entry : moved) {
        try {
            files.removeFromWorkingTree(repository, entry.aside);
        } catch (const std::system_error& error) {
            throw core::GitError::commandFailed("rm " + entry.aside, 1,
                                                "failed to remove " + entry.aside + ": " + error.code().message());
        }
    }
}

std::vector<WorkingFileBytes::Entry> AsideFiles::entries(const GitExecutor& executor, const std::string& repository,
                                                         const std::vector<Moved>& moved, std::size_t hexDigits,
                                                         bool store, std::stop_token stop) {
    std::vector<WorkingFileBytes::Entry> found(moved.size());
    std::vector<std::string> plain;
    std::vector<std::size_t> plainAt;
    for (std::size_t i = 0; i < moved.size(); ++i) {
        const std::string full = repository + "/" + moved[i].aside;
        struct stat info {};
        found[i].path = moved[i].path;
        if (::lstat(full.c_str(), &info) != 0) {
            throw core::GitError::commandFailed("stat " + moved[i].aside, 1,
                                                moved[i].path + " moved aside is gone: " +
                                                    std::error_code(errno, std::generic_category()).message());
        }
        if (!S_ISLNK(info.st_mode)) {
            found[i].mode = (info.st_mode & S_IXUSR) ? "100755" : "100644";
            plain.push_back(moved[i].aside);
            plainAt.push_back(i);
            continue;
        }
        const auto target = linkTarget(full);
        if (!target) throw core::GitError::commandFailed("readlink " + moved[i].aside, 1, "cannot read the link " + moved[i].path);
        found[i].mode = "120000";
        if (store) {
            GitExecutor::Options options{.stdin = core::toBytes(*target), .timeout = std::nullopt};
            auto run = executor.run({"hash-object", "-w", "--no-filters", "--stdin"}, repository, options, stop);
            found[i].id = run.stdoutString();
            while (!found[i].id.empty() && found[i].id.back() == '\n') found[i].id.pop_back();
        } else {
            found[i].id = ObjectHash::idOf("blob", *target, hexDigits).value_or("");
        }
    }
    const WorkingFileBytes bytes{executor, nullptr};
    std::vector<std::string> ids;
    if (store) {
        // "<mode> <id>\t<path>" records, NUL-ended, in order.
        const std::string records = bytes.store(repository, plain, stop);
        std::size_t start = 0;
        for (std::size_t end = records.find('\0'); end != std::string::npos; end = records.find('\0', start)) {
            const std::string record = records.substr(start, end - start);
            ids.push_back(record.substr(record.find(' ') + 1, record.find('\t') - record.find(' ') - 1));
            start = end + 1;
        }
    } else {
        ids = bytes.ids(repository, plain, stop);
    }
    for (std::size_t i = 0; i < plainAt.size() && i < ids.size(); ++i) found[plainAt[i]].id = ids[i];
    return found;
}

bool AsideFiles::isAsideName(std::string_view name) {
    if (!name.starts_with(prefix)) return false;
    name.remove_prefix(prefix.size());
    const std::size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos) return false;
    const std::string_view pid = name.substr(0, dash);
    const std::string_view digits = name.substr(dash + 1);
    return pid.find_first_not_of("0123456789") == std::string_view::npos && digits.size() == 16 &&
           digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::vector<std::string> AsideFiles::leftBeside(const core::FileStore& files, const std::string& repository,
                                                const std::vector<std::string>& paths) {
    std::set<std::string> folders;
    for (const auto& path : paths) folders.insert(folderOf(path));
    std::vector<std::string> left;
    for (const auto& folder : folders) {
        // Reached without following a link: a folder swapped for one holds
        // nothing of ours.
        std::string walked = repository;
        bool plain = true;
        for (std::size_t start = 0, slash; plain && (slash = folder.find('/', start)) != std::string::npos;
             start = slash + 1) {
            walked.append("/").append(folder, start, slash - start);
            struct stat info {};
            plain = ::lstat(walked.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        if (!plain) continue;
        std::vector<std::string> names;
        try {
            names = files.contentsOfDirectory(walked);
        } catch (...) {
            continue;
        }
        for (const auto& name : names) {
            if (isAsideName(name)) left.push_back(folder + name);
        }
    }
    return left;
}

}  // namespace tarv::engine
