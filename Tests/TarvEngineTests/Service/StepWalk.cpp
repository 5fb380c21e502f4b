#include "TarvEngineTests/Service/StepWalk.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TarvEngine/Safety/AsideFiles.hpp"
#include "TarvEngine/Safety/ObjectHash.hpp"
#include "TarvEngineTests/Service/RepositoryClientFixture.hpp"

namespace tarv::engine::walk {

namespace fs = std::filesystem;

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeAll(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Single-quoted for the shell.
std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

// The shell lines of each act; R is the repository, P the path aimed at,
// G the machine's git and W the walk's folder.
std::string bodyOf(Act act) {
    switch (act) {
        case Act::append:
            return "printf 'outside\\n' >> \"$R/$P\" && cp \"$R/$P\" \"$W/wrote-append\"\n";
        case Act::editorSave:
            return "printf 'saved by an editor\\n' > \"$W/wrote-save\"; d=$(dirname \"$R/$P\"); mkdir -p \"$d\"\n"
                   "cp \"$W/wrote-save\" \"$d/.edit-tmp\" && mv -T \"$d/.edit-tmp\" \"$R/$P\"\n";
        case Act::gitAdd:
            return "printf 'staged by another\\n' >> \"$R/$P\" && cp \"$R/$P\" \"$W/wrote-add\"\n"
                   "\"$G\" -C \"$R\" add -- \"$P\" && \"$G\" -C \"$R\" ls-files -s -- \"$P\" > \"$W/staged\"\n";
        case Act::commitAll:
            return "printf 'committed by another\\n' >> \"$R/$P\" && cp \"$R/$P\" \"$W/wrote-commit\"\n"
                   "\"$G\" -C \"$R\" commit -qam 'another program'\n";
        case Act::checkoutPath:
            return "\"$G\" -C \"$R\" checkout -q -- \"$P\"\n";
        case Act::resetHard:
            return "\"$G\" -C \"$R\" reset -q --hard\n";
        case Act::folderAtPath:
            return "if [ -e \"$R/$P\" ] || [ -L \"$R/$P\" ]; then mv -T \"$R/$P\" \"$R/$P.moved-by-another\"; fi\n"
                   "mkdir -p \"$R/$P\" && printf 'put by another\\n' > \"$R/$P/inside\" && cp \"$R/$P/inside\" "
                   "\"$W/wrote-folder\"\n";
        case Act::intoFolderAside:
            return "find \"$R\" -path \"$R/.git\" -prune -o -type d -name '.tarv-aside-*' -print | while read -r d; do\n"
                   "  printf 'written into a folder set aside\\n' > \"$d/late\" && cp \"$d/late\" \"$W/wrote-late\"\n"
                   "done\n";
        case Act::kill:
            return "";
    }
    return "";
}

}  // namespace

const char* nameOf(Act act) {
    switch (act) {
        case Act::append: return "append";
        case Act::editorSave: return "editorSave";
        case Act::gitAdd: return "gitAdd";
        case Act::commitAll: return "commitAll";
        case Act::checkoutPath: return "checkoutPath";
        case Act::resetHard: return "resetHard";
        case Act::folderAtPath: return "folderAtPath";
        case Act::intoFolderAside: return "intoFolderAside";
        case Act::kill: return "kill";
    }
    return "";
}

const std::vector<Act>& outsideActs() {
    static const std::vector<Act> acts{Act::append,       Act::editorSave, Act::gitAdd,       Act::commitAll,
                                       Act::checkoutPath, Act::resetHard,  Act::folderAtPath, Act::intoFolderAside};
    return acts;
}

WalkGit::WalkGit(const TempGitRepo& repo) : folder_(repo.home() + "/walk"), repository_(repo.path()) {
    fs::create_directories(folder_);
    script_ = folder_ + "/git";
    const std::string w = shellQuoted(folder_);
    const std::string r = shellQuoted(repository_);
    // Shell built-ins alone on the way to git, but for the lock around the
    // count (the finishing step's gits may run beside the program's).
    writeAll(script_,
             "#!/bin/sh\n"
             "W=" + w + "\n"
             "if [ -e \"$W/armed\" ]; then\n"
             "  exec 9>>\"$W/lock\"; flock 9\n"
             "  read n < \"$W/count\"; n=$((n + 1)); echo $n > \"$W/count\"\n"
             "  aside=\n"
             "  for d in " + r + "/.tarv-aside-* " + r + "/*/.tarv-aside-*; do [ -d \"$d\" ] && aside=1; done\n"
             "  echo \"$n ${aside:-0} $*\" >> \"$W/steps\"\n"
             "  exec 9>&-\n"
             "  read at < \"$W/at\"\n"
             "  if [ \"$n\" = \"$at\" ]; then\n"
             "    if [ -e \"$W/kill\" ]; then echo $$ > \"$W/paused.new\"; mv \"$W/paused.new\" \"$W/paused\"; "
             "read go < \"$W/go\"; kill -KILL $$; fi\n"
             "    ( . \"$W/act\" ) >> \"$W/act.log\" 2>&1\n"
             "  fi\n"
             "fi\n"
             "exec " + shellQuoted(testing::installedGitPath()) + " \"$@\"\n");
    ::chmod(script_.c_str(), 0755);
}

void WalkGit::arm(int at, Act act, const std::string& target) const {
    for (const auto& entry : fs::directory_iterator(folder_)) {
        if (entry.path().filename() != "git") fs::remove_all(entry.path());
    }
    writeAll(folder_ + "/count", "0\n");
    writeAll(folder_ + "/at", std::to_string(at) + "\n");
    writeAll(folder_ + "/act",
             "R=" + shellQuoted(repository_) + "; P=" + shellQuoted(target) + "; G=" + shellQuoted(testing::installedGitPath()) +
                 "; W=" + shellQuoted(folder_) +
                 "\nfor v in $(env | sed -n 's/^\\(GIT_[A-Za-z_]*\\)=.*/\\1/p'); do\n"
                 "  case $v in GIT_CONFIG_GLOBAL|GIT_CONFIG_NOSYSTEM) ;; *) unset \"$v\";; esac\ndone\n"
                 "[ -n \"$(\"$G\" -C \"$R\" for-each-ref refs/tarv/snapshots)\" ] || touch \"$W/before-point\"\n" +
                 bodyOf(act));
    if (act == Act::kill) {
        writeAll(folder_ + "/kill", "");
        ::mkfifo((folder_ + "/go").c_str(), 0600);
    }
    writeAll(folder_ + "/armed", "");
}

void WalkGit::disarm() const { fs::remove(folder_ + "/armed"); }

std::vector<Step> WalkGit::steps() const {
    std::vector<Step> steps;
    std::istringstream lines(readAll(folder_ + "/steps"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        Step step;
        int aside = 0;
        fields >> step.number >> aside;
        step.folderAside = aside == 1;
        std::getline(fields, step.command);
        steps.push_back(step);
    }
    return steps;
}

bool WalkGit::paused() const { return fs::exists(folder_ + "/paused"); }

void WalkGit::release() const { std::ofstream(folder_ + "/go") << "go\n"; }

std::vector<std::string> WalkGit::wrote() const {
    std::vector<std::string> bytes;
    for (const auto& entry : fs::directory_iterator(folder_)) {
        if (entry.path().filename().string().starts_with("wrote-")) bytes.push_back(readAll(entry.path()));
    }
    return bytes;
}

bool WalkGit::actedBeforeAnyPoint() const { return fs::exists(folder_ + "/before-point"); }

std::optional<std::string> WalkGit::stagedByAct() const {
    if (!fs::exists(folder_ + "/staged")) return std::nullopt;
    return readAll(folder_ + "/staged");
}

std::string WalkGit::actLog() const { return readAll(folder_ + "/act.log"); }

namespace {

void collect(const fs::path& root, const fs::path& at, std::map<std::string, std::string>& files) {
    const auto status = fs::symlink_status(at);
    const std::string relative = fs::relative(at, root).string();
    if (fs::is_symlink(status)) {
        files[relative] = "-> " + fs::read_symlink(at).string();
    } else if (fs::is_regular_file(status)) {
        files[relative] = readAll(at);
    } else if (fs::is_directory(status)) {
        for (const auto& entry : fs::directory_iterator(at)) {
            if (entry.path().filename() != ".git") collect(root, entry.path(), files);
        }
    }
}

std::map<std::string, std::string> environmentWithout(std::map<std::string, std::string> extra = {}) {
    extra["GIT_OPTIONAL_LOCKS"] = "0";
    return extra;
}

}  // namespace

std::map<std::string, std::string> filesUnder(const TempGitRepo& repo, const std::string& path) {
    std::map<std::string, std::string> files;
    collect(repo.path(), fs::path(repo.path()) / path, files);
    return files;
}

std::vector<std::string> asideNames(const TempGitRepo& repo) {
    std::vector<std::string> names;
    for (auto entry = fs::recursive_directory_iterator(repo.path()); entry != fs::recursive_directory_iterator();
         ++entry) {
        if (entry->path().filename() == ".git") {
            entry.disable_recursion_pending();
        } else if (AsideFiles::isAsideName(entry->path().filename().string())) {
            names.push_back(fs::relative(entry->path(), repo.path()).string());
            entry.disable_recursion_pending();
        }
    }
    return names;
}

std::string blobId(const std::string& bytes) { return ObjectHash::idOf("blob", bytes, 40).value_or(""); }

std::set<std::string> heldBlobs(const TempGitRepo& repo) {
    std::set<std::string> ids;
    std::istringstream objects(repo.run({"rev-list", "--objects", "--all"}).out);
    for (std::string line; std::getline(objects, line);) ids.insert(line.substr(0, 40));
    std::istringstream entries(repo.run({"ls-files", "-s"}, std::nullopt, {}, environmentWithout()).out);
    for (std::string line; std::getline(entries, line);) {
        if (line.size() > 48) ids.insert(line.substr(7, 40));
    }
    for (const auto& [path, bytes] : filesUnder(repo, ".")) ids.insert(blobId(bytes));
    return ids;
}

std::set<std::string> changedPaths(const TempGitRepo& repo) {
    const std::string raw = repo.run({"status", "--porcelain=v1", "-z", "--no-renames", "--untracked-files=all"},
                                     std::nullopt, {}, environmentWithout())
                                .out;
    std::set<std::string> paths;
    for (std::size_t at = 0; at < raw.size();) {
        const std::size_t end = raw.find('\0', at);
        if (end - at > 3) paths.insert(raw.substr(at + 3, end - at - 3));
        at = end + 1;
    }
    return paths;
}

bool clean(const std::set<std::string>& changed, const std::string& path) {
    const auto from = changed.lower_bound(path);
    return from == changed.end() || !(*from == path || from->starts_with(path + "/"));
}

void copyRepository(const TempGitRepo& from, const TempGitRepo& to) {
    fs::copy(from.path(), to.path(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    to.run({"update-index", "-q", "--refresh"});
}

std::map<std::string, std::string> staged(const TempGitRepo& repo) {
    std::map<std::string, std::string> entries;
    const std::string raw =
        repo.run({"diff-index", "--cached", "-z", "--no-renames", "HEAD"}, std::nullopt, {}, environmentWithout()).out;
    // ":<old mode> <new mode> <old id> <new id> <status>\0<path>\0"
    for (std::size_t at = 0; at < raw.size();) {
        const std::size_t end = raw.find('\0', at);
        const std::string head = raw.substr(at, end - at);
        const std::size_t pathEnd = raw.find('\0', end + 1);
        const std::string path = raw.substr(end + 1, pathEnd - end - 1);
        std::istringstream fields(head.substr(1));
        std::string oldMode, newMode, oldId, newId;
        fields >> oldMode >> newMode >> oldId >> newId;
        entries[path] = newMode == "000000" ? "0" : newMode + " " + newId;
        at = pathEnd + 1;
    }
    return entries;
}

std::vector<std::string> statOnlyDiffering(const TempGitRepo& repo) {
    const auto listedBy = [&](const std::map<std::string, std::string>& environment) {
        std::set<std::string> paths;
        const std::string raw = repo.run({"diff-files", "--name-only", "-z"}, std::nullopt, {}, environment).out;
        for (std::size_t at = 0; at < raw.size();) {
            const std::size_t end = raw.find('\0', at);
            paths.insert(raw.substr(at, end - at));
            at = end + 1;
        }
        return paths;
    };
    const std::set<std::string> raw = listedBy(environmentWithout());
    const std::string copy = repo.home() + "/walk-index-copy";
    fs::copy_file(repo.path() + "/.git/index", copy, fs::copy_options::overwrite_existing);
    const auto privately = environmentWithout({{"GIT_INDEX_FILE", copy}});
    repo.run({"update-index", "-q", "--refresh"}, std::nullopt, {}, privately);
    const std::set<std::string> refreshed = listedBy(privately);
    std::vector<std::string> differing;
    for (const auto& path : raw) {
        if (!refreshed.contains(path)) differing.push_back(path);
    }
    return differing;
}

std::vector<std::string> snapshotRefs(const TempGitRepo& repo) {
    std::vector<std::string> refs;
    std::istringstream lines(repo.run({"for-each-ref", "--format=%(refname)", "refs/tarv/"}).out);
    for (std::string line; std::getline(lines, line);) refs.push_back(line);
    return refs;
}

}  // namespace tarv::engine::walk
