/*
 * Builds the fixed command-line prefix and the environment that go with each git child process.
 * The argument lists, the name lists and the literal-pathspec map are function-local statics,
 * built on first call and shared by reference by every caller afterwards. `variables` alone builds
 * a fresh map per call, from the caller's read-only flag, askpass programs and isolation settings.
 */
#include "TarvEngine/Environment/GitEnvironment.hpp"

#include "TarvCore/Models/HostingDefaults.hpp"

namespace tarv::engine {

const std::vector<std::string>& GitEnvironment::baseArguments() {
    // `core.quotePath=false` makes git print paths with non-ASCII bytes as they are instead of
    // octal-escaped and quoted, so output paths can be compared with the paths given.
    static const std::vector<std::string> arguments{"-c", "core.quotePath=false", "-c", "color.ui=false"};
    return arguments;
}

const std::vector<std::string>& GitEnvironment::askpassArguments() {
    static const std::vector<std::string> arguments{
        "-c", "credential.https://" + std::string(core::HostingDefaults::webHost) + ".helper="};
    return arguments;
}

std::map<std::string, std::string> GitEnvironment::variables(bool readOnly, const std::optional<Askpass>& askpass,
                                                             const std::optional<Isolation>& isolation) {
    std::map<std::string, std::string> variables{
        {"GIT_TERMINAL_PROMPT", "0"},
        {"GIT_PAGER", "cat"},
        {"GIT_EDITOR", ":"},
        {"LC_ALL", "C"},
    };
    // With optional locks off, a read such as `git status` does not take the index lock to write
    // back refreshed stat data.
    if (readOnly) variables["GIT_OPTIONAL_LOCKS"] = "0";
    if (askpass) {
        variables["GIT_ASKPASS"] = askpass->git;
        variables["SSH_ASKPASS"] = askpass->ssh;
        variables["SSH_ASKPASS_REQUIRE"] = "force";
        // Bridge entries go in after the three askpass variables, so a bridge entry with one of
        // those names replaces it.
        for (const auto& [name, value] : askpass->bridge) variables[name] = value;
    }
    if (isolation) {
        variables["HOME"] = isolation->home;
        variables["GIT_CONFIG_GLOBAL"] = isolation->globalConfig;
        // The system configuration is dropped only on request; `home` and `globalConfig` are
        // always replaced once isolation is given.
        if (isolation->ignoreSystemConfig) variables["GIT_CONFIG_NOSYSTEM"] = "1";
    }
    return variables;
}

const std::vector<std::string>& GitEnvironment::locatingVariables() {
    static const std::vector<std::string> names{
        "GIT_DIR",
        "GIT_WORK_TREE",
        "GIT_IMPLICIT_WORK_TREE",
        "GIT_INDEX_FILE",
        "GIT_OBJECT_DIRECTORY",
        "GIT_ALTERNATE_OBJECT_DIRECTORIES",
        "GIT_COMMON_DIR",
        "GIT_NAMESPACE",
        "GIT_PREFIX",
        "GIT_CONFIG",
        "GIT_CONFIG_PARAMETERS",
        "GIT_CONFIG_COUNT",
        "GIT_SHALLOW_FILE",
        "GIT_GRAFT_FILE",
        "GIT_NO_REPLACE_OBJECTS",
        "GIT_REPLACE_REF_BASE",
        "GIT_INTERNAL_SUPER_PREFIX",
    };
    return names;
}

const std::vector<std::string>& GitEnvironment::clearedVariables() {
    static const std::vector<std::string> names = [] {
        // A copy of the locating list with one name appended, made by the lambda once on first
        // call; C++ runs that initialisation once even when first calls race.
        std::vector<std::string> all = locatingVariables();
        all.emplace_back("GIT_REFLOG_ACTION");
        return all;
    }();
    return names;
}

const std::map<std::string, std::string>& GitEnvironment::literalPathspecs() {
    static const std::map<std::string, std::string> environment{{"GIT_LITERAL_PATHSPECS", "1"}};
    return environment;
}

}  // namespace tarv::engine
