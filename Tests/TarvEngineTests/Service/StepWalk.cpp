/*
 * A shell script stands in for git during a step walk, and helpers take readings of a repository.
 * Once the walk folder holds an "armed" file, each call to the script takes a lock and increments
 * a counter. It then logs its number, whether an aside folder exists, and its arguments. At the
 * planned call it runs an act script, and at the kill call it records its pid and parent and
 * blocks on a lock the test holds. WalkGit::arm clears the folder, writes the plan, act and paths,
 * and arms last. The getters parse what the script left behind. The free functions read files,
 * index entries, objects and status, mostly with GIT_OPTIONAL_LOCKS=0 so the reading does not
 * write the index.
 */
#include "TarvEngineTests/Service/StepWalk.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TarvEngine/Safety/AsideFiles.hpp"
#include "TarvEngine/Safety/ObjectHash.hpp"
#include "TarvEngineTests/Service/RepositoryClientFixture.hpp"

namespace tarv::engine::walk {

namespace fs = std::filesystem;

namespace {

// A missing or unreadable file reads as an empty string; steps() relies on this before any call
// has logged.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Truncates and writes; failures are not reported.
void writeAll(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Single-quoted for the shell.
std::string shellQuoted(const std::string& text) {
    // Each single quote becomes '\'' (close the quote, escaped quote, reopen). For example, it's
    // becomes 'it'\''s'.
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

// A commit on HEAD whose tree is HEAD's with the path changed by `change`
// (update-index arguments), in an index of the act's own; "$c" names it,
// "$h" HEAD. Neither the user's index nor its lock is touched.
std::string commitOnHead(const std::string& change) {
    // Reads HEAD's tree into a private index under W, applies `change`, writes a tree, and makes a
    // commit with HEAD as parent. The text ends in "&&" so the caller's next line runs only if
    // every step succeeded. rm -f keeps a leftover index from an earlier act from carrying over.
    // Without a HEAD, $h is empty and read-tree fails the chain.
    return "I=\"$W/act-index\"; rm -f \"$I\"\n"
           "h=$(\"$G\" -C \"$R\" rev-parse -q --verify HEAD) &&\n"
           "GIT_INDEX_FILE=\"$I\" \"$G\" -C \"$R\" read-tree \"$h\" &&\n"
           "GIT_INDEX_FILE=\"$I\" \"$G\" -C \"$R\" update-index " + change + " &&\n"
           "t=$(GIT_INDEX_FILE=\"$I\" \"$G\" -C \"$R\" write-tree) &&\n"
           "c=$(\"$G\" -C \"$R\" commit-tree \"$t\" -p \"$h\" -m 'moved by another') &&\n";
}

// The shell lines of each act, the body of a function whose status says
// whether the act took effect; R is the repository, P the path aimed at,
// G the machine's git and W the walk's folder.
std::string bodyOf(Act act) {
    // The body's exit status is that of its last command. A failed "&&" chain returns nonzero,
    // which acted() reports as not taking effect. Copies into W/wrote-* let wrote() return the
    // act's bytes.
    switch (act) {
        case Act::append:
            return "printf 'outside\\n' >> \"$R/$P\" && cp \"$R/$P\" \"$W/wrote-append\"\n";
        case Act::editorSave:
            // Writes a temporary file and renames it over the path. The path is replaced rather
            // than written into, and -T stops mv from moving the file into a folder already at the
            // path.
            return "printf 'saved by an editor\\n' > \"$W/wrote-save\"; d=$(dirname \"$R/$P\"); mkdir -p \"$d\" &&\n"
                   "cp \"$W/wrote-save\" \"$d/.edit-tmp\" && mv -T \"$d/.edit-tmp\" \"$R/$P\"\n";
        case Act::gitAdd:
            return "printf 'staged by another\\n' >> \"$R/$P\" && cp \"$R/$P\" \"$W/wrote-add\" &&\n"
                   "\"$G\" -C \"$R\" add -- \"$P\"\n";
        case Act::addAll:
            // Stages everything in the working tree, not just the target path.
            return "\"$G\" -C \"$R\" add -A\n";
        case Act::commitAll:
            return "printf 'committed by another\\n' >> \"$R/$P\" && cp \"$R/$P\" \"$W/wrote-commit\" &&\n"
                   "\"$G\" -C \"$R\" commit -qam 'another program'\n";
        case Act::checkoutPath:
            return "\"$G\" -C \"$R\" checkout -q -- \"$P\"\n";
        case Act::resetHard:
            // Resets the whole index and working tree to HEAD.
            return "\"$G\" -C \"$R\" reset -q --hard\n";
        case Act::moveHead:
            // hash-object stores the bytes as a blob while tee copies them to wrote-head.
            // update-ref is given the old value $h, so it fails if HEAD moved between reading and
            // updating.
            return "b=$(printf 'committed by moving HEAD\\n' | tee \"$W/wrote-head\" | \"$G\" -C \"$R\" hash-object -w "
                   "--stdin) &&\n" +
                   commitOnHead("--add --replace --cacheinfo \"100644,$b,$P\"") +
                   "\"$G\" -C \"$R\" update-ref HEAD \"$c\" \"$h\"\n";
        case Act::resetSoft:
            // The commit drops the path, and the soft reset moves HEAD to it without touching the
            // index or the working tree.
            return commitOnHead("--force-remove -- \"$P\"") + "\"$G\" -C \"$R\" reset -q --soft \"$c\"\n";
        case Act::folderAtPath:
            // Moves anything at the path aside first; -L also catches a dangling link that -e
            // misses. Then it puts a folder with a file there.
            return "if [ -e \"$R/$P\" ] || [ -L \"$R/$P\" ]; then mv -T \"$R/$P\" \"$R/$P.moved-by-another\"; fi\n"
                   "mkdir -p \"$R/$P\" && printf 'put by another\\n' > \"$R/$P/inside\" &&\n"
                   "cp \"$R/$P/inside\" \"$W/wrote-folder\"\n";
        case Act::intoFolderAside:
            // found starts at 1 (failure) and becomes 0 once any aside folder outside .git is
            // written into. With no such folder the act reports no effect; `return` works because
            // this text is a function body.
            return "found=1\n"
                   "for d in $(find \"$R\" -path \"$R/.git\" -prune -o -type d -name '.tarv-aside-*' -print); do\n"
                   "  printf 'written into a folder set aside\\n' > \"$d/late\" && cp \"$d/late\" \"$W/wrote-late\" &&\n"
                   "  found=0\n"
                   "done\n"
                   "return $found\n";
    }
    // Reached only for a value outside the listed enumerators.
    return "false\n";
}

// What the act left at the write's paths and in the index, read right
// after it.
const char* const afterAct =
    "while read -r p; do\n"
    "  if [ -e \"$R/$p\" ] || [ -L \"$R/$p\" ]; then\n"
    "    mkdir -p \"$W/after/$p\" && rmdir \"$W/after/$p\" && cp -a \"$R/$p\" \"$W/after/$p\"\n"
    "  fi\n"
    "done < \"$W/paths\"\n"
    "\"$G\" -C \"$R\" ls-files -s > \"$W/after-index\"\n";

}  // namespace

// Names used in test traces.
const char* nameOf(Act act) {
    switch (act) {
        case Act::append: return "append";
        case Act::editorSave: return "editorSave";
        case Act::gitAdd: return "gitAdd";
        case Act::addAll: return "addAll";
        case Act::commitAll: return "commitAll";
        case Act::checkoutPath: return "checkoutPath";
        case Act::resetHard: return "resetHard";
        case Act::moveHead: return "moveHead";
        case Act::resetSoft: return "resetSoft";
        case Act::folderAtPath: return "folderAtPath";
        case Act::intoFolderAside: return "intoFolderAside";
    }
    return "";
}

// Built on first call and returned by reference afterwards; it holds each of the eleven Act values
// once.
const std::vector<Act>& outsideActs() {
    static const std::vector<Act> acts{Act::append,    Act::editorSave, Act::gitAdd,       Act::addAll,
                                       Act::commitAll, Act::checkoutPath, Act::resetHard,  Act::moveHead,
                                       Act::resetSoft, Act::folderAtPath, Act::intoFolderAside};
    return acts;
}

// Kill::withGit and Kill::alone print as "killWithGit" and "killAlone".
const char* nameOf(Kill kill) {
    switch (kill) {
        case Kill::none: return "none";
        case Kill::withGit: return "killWithGit";
        case Kill::alone: return "killAlone";
    }
    return "";
}

// When armed, the script takes fd 9's lock on W/lock around reading, incrementing and logging the
// count, and releases it before acting. An aside folder is looked for at the top level and one
// level down; an unmatched glob stays literal and fails [ -d ]. Because counts start at 1, a plan
// value of 0 never matches. A kill publishes "pid parent" by rename, so paused() never sees half a
// file. It then waits on W/hold and, unless the kill is "alone", kills itself before git runs.
WalkGit::WalkGit(const TempGitRepo& repo) : folder_(repo.home() + "/walk"), repository_(repo.path()) {
    fs::create_directories(folder_);
    script_ = folder_ + "/git";
    const std::string w = shellQuoted(folder_);
    // Both folders are quoted because they are pasted into the script text.
    const std::string r = shellQuoted(repository_);
    // Shell built-ins alone on the way to git, but for the lock around the
    // count (the finishing step's gits may run beside the program's). A
    // stopped call waits on the lock the test holds until it lets go, or
    // is gone.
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
             "  read actAt killAt kill < \"$W/plan\"\n"
             "  if [ \"$n\" = \"$actAt\" ]; then ( . \"$W/act\" ) >> \"$W/act.log\" 2>&1; echo $? > \"$W/acted\"; fi\n"
             "  if [ \"$n\" = \"$killAt\" ]; then\n"
             "    by=; read by < /proc/$PPID/comm\n"
             "    echo \"$$ $by\" > \"$W/paused.new\"; mv \"$W/paused.new\" \"$W/paused\"\n"
             "    flock \"$W/hold\" true\n"
             "    [ \"$kill\" = alone ] || kill -KILL $$\n"
             "  fi\n"
             "fi\n"
             "exec " + shellQuoted(testing::installedGitPath()) + " \"$@\"\n");
    ::chmod(script_.c_str(), 0755);
}

// Closing the descriptor drops the hold lock, so a call still waiting can go on.
WalkGit::~WalkGit() {
    if (hold_ >= 0) ::close(hold_);
}

// release() first, so a hold from an earlier plan does not linger. Everything but the script is
// removed, so counts, steps, pauses and act results start fresh. The count is written as 0, so the
// first call is number 1.
void WalkGit::arm(const Plan& plan, const std::string& target, const std::vector<std::string>& paths) {
    release();
    for (const auto& entry : fs::directory_iterator(folder_)) {
        if (entry.path().filename() != "git") fs::remove_all(entry.path());
    }
    writeAll(folder_ + "/count", "0\n");
    writeAll(folder_ + "/plan", std::to_string(plan.actAt) + " " + std::to_string(plan.killAt) + " " +
                                    (plan.kill == Kill::alone ? "alone" : "withGit") + "\n");
    std::string listed;
    for (const auto& path : paths) listed += path + "\n";
    writeAll(folder_ + "/paths", listed);
    // The act script sets R, P, G and W, then unsets every GIT_* variable except the two config
    // ones, so settings passed to the wrapped call do not steer the act's own git. It marks
    // "before-point" when no refs/tarv/snapshots ref exists yet. It runs the body, records the
    // after-act state and exits with the body's status.
    writeAll(folder_ + "/act",
             "R=" + shellQuoted(repository_) + "; P=" + shellQuoted(target) + "; G=" + shellQuoted(testing::installedGitPath()) +
                 "; W=" + shellQuoted(folder_) +
                 "\nfor v in $(env | sed -n 's/^\\(GIT_[A-Za-z_]*\\)=.*/\\1/p'); do\n"
                 "  case $v in GIT_CONFIG_GLOBAL|GIT_CONFIG_NOSYSTEM) ;; *) unset \"$v\";; esac\ndone\n"
                 "[ -n \"$(\"$G\" -C \"$R\" for-each-ref refs/tarv/snapshots)\" ] || touch \"$W/before-point\"\n"
                 "body() {\n" + bodyOf(plan.act) + "}\nbody; took=$?\n" + afterAct + "exit $took\n");
    if (plan.kill != Kill::none) {
        // Taken before "armed" exists, so a kill call can never find the hold free.
        hold_ = ::open((folder_ + "/hold").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ::flock(hold_, LOCK_EX);
    }
    // Written last: the script counts nothing until the plan, act and hold are all in place.
    writeAll(folder_ + "/armed", "");
}

// After this, calls go straight to git, uncounted.
void WalkGit::disarm() const { fs::remove(folder_ + "/armed"); }

std::vector<Step> WalkGit::steps() const {
    std::vector<Step> steps;
    std::istringstream lines(readAll(folder_ + "/steps"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        Step step;
        int aside = 0;
        // Each log line is "<n> <0|1> <arguments>". The getline after these fields keeps the space
        // before the arguments in `command`.
        fields >> step.number >> aside;
        step.folderAside = aside == 1;
        std::getline(fields, step.command);
        steps.push_back(step);
    }
    return steps;
}

std::optional<Paused> WalkGit::paused() const {
    // Present only once the kill call has come and renamed its record into place.
    if (!fs::exists(folder_ + "/paused")) return std::nullopt;
    Paused paused;
    std::istringstream(readAll(folder_ + "/paused")) >> paused.git >> paused.startedBy;
    return paused;
}

void WalkGit::release() {
    // With no hold taken there is nothing to release.
    if (hold_ < 0) return;
    ::flock(hold_, LOCK_UN);
    ::close(hold_);
    hold_ = -1;
}

ActOutcome WalkGit::acted() const {
    ActOutcome outcome;
    outcome.ran = fs::exists(folder_ + "/acted");
    if (!outcome.ran) return outcome;
    // "0\n" is what the script's echo $? writes for a zero status; any other status counts as not
    // taking effect.
    outcome.tookEffect = readAll(folder_ + "/acted") == "0\n";
    outcome.said = readAll(folder_ + "/act.log");
    return outcome;
}

std::vector<std::string> WalkGit::wrote() const {
    std::vector<std::string> bytes;
    for (const auto& entry : fs::directory_iterator(folder_)) {
        // Directory order is unspecified, so the bytes come back in no fixed order.
        if (entry.path().filename().string().starts_with("wrote-")) bytes.push_back(readAll(entry.path()));
    }
    return bytes;
}

// The act script writes this marker only when no snapshot ref existed as it ran.
bool WalkGit::actedBeforeAnyPoint() const { return fs::exists(folder_ + "/before-point"); }

std::string WalkGit::indexAfterAct() const { return readAll(folder_ + "/after-index"); }

std::map<std::string, std::string> WalkGit::filesAfterAct(const std::string& path) const {
    return filesUnder(folder_ + "/after", path);
}

namespace {

// symlink_status keeps links from being followed. A .git entry is skipped at any depth; other file
// types and missing paths add nothing.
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
    // Returns `extra` with GIT_OPTIONAL_LOCKS=0 added, so git skips optional locked writes such as
    // refreshing the index while reading.
    extra["GIT_OPTIONAL_LOCKS"] = "0";
    return extra;
}

// The blob ids of `ls-files -s` lines.
void addIndexIds(const std::string& listing, std::set<std::string>& ids) {
    std::istringstream entries(listing);
    for (std::string line; std::getline(entries, line);) {
        // A line is "<6-char mode> <40-char id> <stage>\t<path>", so the id starts at 7. Any full
        // line is at least 49 chars, and shorter ones are skipped.
        if (line.size() > 48) ids.insert(line.substr(7, 40));
    }
}

}  // namespace

std::map<std::string, std::string> filesUnder(const std::string& root, const std::string& path) {
    std::map<std::string, std::string> files;
    collect(root, fs::path(root) / path, files);
    return files;
}

std::map<std::string, std::string> filesUnder(const TempGitRepo& repo, const std::string& path) {
    return filesUnder(repo.path(), path);
}

std::vector<std::string> asideNames(const TempGitRepo& repo) {
    std::vector<std::string> names;
    for (auto entry = fs::recursive_directory_iterator(repo.path()); entry != fs::recursive_directory_iterator();
         ++entry) {
        if (entry->path().filename() == ".git") {
            // Stops descending into .git and into each aside entry, so files inside an aside copy
            // are not listed separately.
            entry.disable_recursion_pending();
        } else if (AsideFiles::isAsideName(entry->path().filename().string())) {
            names.push_back(fs::relative(entry->path(), repo.path()).string());
            entry.disable_recursion_pending();
        }
    }
    return names;
}

// An empty string when no id could be computed.
std::string blobId(const std::string& bytes) { return ObjectHash::idOf("blob", bytes, 40).value_or(""); }

std::set<std::string> blobsAtHand(const TempGitRepo& repo) {
    std::set<std::string> ids;
    addIndexIds(repo.run({"ls-files", "-s"}, std::nullopt, {}, environmentWithout()).out, ids);
    for (const auto& [path, bytes] : filesUnder(repo, ".")) ids.insert(blobId(bytes));
    return ids;
}

std::set<std::string> heldBlobs(const TempGitRepo& repo) {
    std::set<std::string> ids = blobsAtHand(repo);
    std::istringstream objects(repo.run({"rev-list", "--objects", "--all"}).out);
    // Takes the first 40 chars of every line rev-list prints: commit and tree ids as well as blob
    // ids.
    for (std::string line; std::getline(objects, line);) ids.insert(line.substr(0, 40));
    return ids;
}

std::set<std::string> blobsOfPoint(const TempGitRepo& repo, const std::string& point) {
    std::set<std::string> ids;
    std::istringstream objects(
        repo.run({"rev-list", "--objects", "--no-walk", "--end-of-options", point, point + "^@"}).out);
    for (std::string line; std::getline(objects, line);) ids.insert(line.substr(0, 40));
    return ids;
}

std::map<std::string, std::string> pointFiles(const TempGitRepo& repo, const std::string& point,
                                              const std::string& path) {
    std::map<std::string, std::string> files;
    const std::string raw = repo.run({"ls-tree", "-r", "-z", "--end-of-options", point, "--", path}).out;
    // "<mode> blob <id>\t<path>\0"
    for (std::size_t at = 0; at < raw.size();) {
        const std::size_t end = raw.find('\0', at);
        const std::string record = raw.substr(at, end - at);
        const std::size_t tab = record.find('\t');
        // The id is the 40 chars just before the tab; records too short for that are skipped.
        if (tab != std::string::npos && tab >= 40) files[record.substr(tab + 1)] = record.substr(tab - 40, 40);
        at = end + 1;
    }
    return files;
}

std::string fingerprint(const TempGitRepo& repo) {
    std::string text = repo.run({"ls-files", "-s"}, std::nullopt, {}, environmentWithout()).out;
    // Appends each working-tree file's path and blob id, so a change to any file's bytes or any
    // index entry changes the text.
    for (const auto& [path, bytes] : filesUnder(repo, ".")) text += "\n" + path + "=" + blobId(bytes);
    return text;
}

std::set<std::string> changedPaths(const TempGitRepo& repo) {
    const std::string raw = repo.run({"status", "--porcelain=v1", "-z", "--no-renames", "--untracked-files=all"},
                                     std::nullopt, {}, environmentWithout())
                                .out;
    std::set<std::string> paths;
    for (std::size_t at = 0; at < raw.size();) {
        const std::size_t end = raw.find('\0', at);
        // Each entry is "XY path"; skipping 3 chars leaves the path, e.g. " M a.txt" gives
        // "a.txt". --no-renames keeps a second path field out.
        if (end - at > 3) paths.insert(raw.substr(at + 3, end - at - 3));
        at = end + 1;
    }
    return paths;
}

bool clean(const std::set<std::string>& changed, const std::string& path) {
    // Looked up past names that sort between "p" and "p/" ("p.old").
    const auto inside = changed.lower_bound(path + "/");
    return !changed.contains(path) && (inside == changed.end() || !inside->starts_with(path + "/"));
}

void copyRepository(const TempGitRepo& from, const TempGitRepo& to) {
    // Copies links as links. The refresh brings the index's stat data in line with the freshly
    // copied files.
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
        // Drops the leading ':' before reading the four fields. A new mode of 000000 marks a
        // removal, recorded as "0".
        std::istringstream fields(head.substr(1));
        std::string oldMode, newMode, oldId, newId;
        fields >> oldMode >> newMode >> oldId >> newId;
        entries[path] = newMode == "000000" ? "0" : newMode + " " + newId;
        at = pathEnd + 1;
    }
    return entries;
}

std::vector<std::string> entriesAt(const std::string& listing, const std::string& path) {
    std::vector<std::string> entries;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t tab = line.find('\t');
        // Compares the path after the tab, so "a" matches "a" and "a/b" but not "ab".
        if (tab != std::string::npos && inside(line.substr(tab + 1), path)) entries.push_back(line);
    }
    return entries;
}

std::vector<std::string> statOnlyDiffering(const TempGitRepo& repo) {
    const auto listedBy = [&](const std::map<std::string, std::string>& environment) {
        std::set<std::string> paths;
        // diff-files compares stat data only, so it also lists files whose content still matches
        // the index.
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
    // The refresh runs on a copy of the index through GIT_INDEX_FILE, so the repository's own
    // index is left as it was.
    repo.run({"update-index", "-q", "--refresh"}, std::nullopt, {}, privately);
    const std::set<std::string> refreshed = listedBy(privately);
    std::vector<std::string> differing;
    for (const auto& path : raw) {
        // Listed before the refresh but not after: only the stat data differed.
        if (!refreshed.contains(path)) differing.push_back(path);
    }
    return differing;
}

bool inside(const std::string& path, const std::string& folder) {
    // The '/' check keeps "ab" from counting as inside "a".
    return path == folder || (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

}  // namespace tarv::engine::walk
