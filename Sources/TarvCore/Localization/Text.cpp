/*
 * Builds, copies and compares the localized Text value, a variant with one alternative per message
 * case, and passes every string inside a payload through a caller's NameShown function. Each
 * factory places its arguments, by position, into the matching payload aggregate and constructs
 * that payload in place; render then picks the Spanish or English wording. withNamesShown copies
 * the active payload and walks it by type. Strings are rewritten, optionals, lists and variants
 * are entered, and aggregates are split with structured bindings once memberCount has found how
 * many members they have. Raw text is handled line by line instead, so its leading tabs survive as
 * indentation.
 */
#include "TarvCore/Localization/Text.hpp"

#include <concepts>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>
#include <type_traits>
#include <utility>
#include <variant>

#include "TarvCore/Localization/TextPieces.hpp"

namespace tarv::core {

// The variant has close to a hundred alternatives, and constructing one in
// place costs the compiler work per alternative and per kind of reference.
// Copies therefore go through the move path, and the special members and
// factories share this one translation unit.

namespace {

// Rebuilds whichever alternative is active. The payload is first copied into a temporary, and the
// new Value is then constructed in place from that temporary as an rvalue, so the alternative's
// move constructor does the placing. The source value is only read.
Text::Value copyOf(const Text::Value& value) {
    return std::visit(
        [](const auto& payload) -> Text::Value {
            using Case = std::decay_t<decltype(payload)>;
            return Text::Value(std::in_place_type<Case>, Case(payload));
        },
        value);
}

// Every text a payload carries is from outside (a name, a path, an author,
// a subject, git's or a server's words) or the program's own words, which
// the rule leaves as they are; so every one is shown, found by its type
// (a string, or one inside an optional, a list, a variant or a structure),
// never by its member's name.

// Stands for any member in a braced initializer, to count a structure's
// members; only ever named in a requirement, never run.
struct AnyMember {
    // Converts to an lvalue reference of any type, so a single AnyMember can stand for a member of
    // whatever type. The body aborts because the conversion is only named inside a requires
    // expression and is never evaluated.
    template <class T>
    [[noreturn]] operator T&() const&& {
        std::abort();
    }
};

template <class Case, std::size_t... I>
constexpr bool bracedFrom(std::index_sequence<I...>) {
    // True when Case can be brace-initialized from as many AnyMember values as the sequence holds.
    // void(I) uses each index only to repeat the initializer, so an index_sequence of 0, 1 and 2
    // tests Case built from three AnyMember values.
    return requires { Case{(void(I), AnyMember{})...}; };
}

// The members of an aggregate, up to nine (one more fails to compile where
// it is visited, so a larger payload is never passed over).
template <class Case, std::size_t N = 10>
constexpr std::size_t memberCount() {
    // Counts down from ten because an aggregate also accepts fewer initializers than it has
    // members. For a two-member payload the tries with ten down to three initializers fail and the
    // try with two succeeds, so it returns 2. A payload of eleven members already succeeds at ten,
    // so it reports ten and trips the assertion in forEachMember. Reaching zero returns zero
    // without a test.
    if constexpr (N == 0) {
        return 0;
    } else if constexpr (bracedFrom<Case>(std::make_index_sequence<N>{})) {
        return N;
    } else {
        return memberCount<Case, N - 1>();
    }
}

// These traits let showIn recognise std::optional, std::vector and std::variant by matching the
// template itself; every other type matches the false primary template.
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsVariant : std::false_type {};
template <class... T>
struct IsVariant<std::variant<T...>> : std::true_type {};

// Declared ahead of forEachMember and of its own definition, so the generic lambdas that recurse
// into members can name it when they are instantiated.
template <class T>
void showIn(T& value, Text::NameShown shown);

template <class Case, class F>
void forEachMember(Case& c, F&& f) {
    constexpr std::size_t count = memberCount<Case>();
    static_assert(count <= 9, "a payload of more than nine members: extend forEachMember");
    // Binds every member by reference, in declaration order, and calls f on each; the comma
    // operator runs the calls left to right. The binding names skip c because c already names the
    // parameter. A count of zero falls through every branch and calls nothing.
    if constexpr (count == 1) {
        auto& [a] = c;
        f(a);
    } else if constexpr (count == 2) {
        auto& [a, b] = c;
        f(a), f(b);
    } else if constexpr (count == 3) {
        auto& [a, b, d] = c;
        f(a), f(b), f(d);
    } else if constexpr (count == 4) {
        auto& [a, b, d, e] = c;
        f(a), f(b), f(d), f(e);
    } else if constexpr (count == 5) {
        auto& [a, b, d, e, g] = c;
        f(a), f(b), f(d), f(e), f(g);
    } else if constexpr (count == 6) {
        auto& [a, b, d, e, g, h] = c;
        f(a), f(b), f(d), f(e), f(g), f(h);
    } else if constexpr (count == 7) {
        auto& [a, b, d, e, g, h, i] = c;
        f(a), f(b), f(d), f(e), f(g), f(h), f(i);
    } else if constexpr (count == 8) {
        auto& [a, b, d, e, g, h, i, j] = c;
        f(a), f(b), f(d), f(e), f(g), f(h), f(i), f(j);
    } else if constexpr (count == 9) {
        auto& [a, b, d, e, g, h, i, j, k] = c;
        f(a), f(b), f(d), f(e), f(g), f(h), f(i), f(j), f(k);
    }
}

template <class T>
void showIn(T& value, Text::NameShown shown) {
    // Each branch picks a shape by type alone. A string is replaced by what shown returns for it.
    // An empty optional is left as it is. Each list item is visited, and only the active variant
    // alternative. Integers, bools, enums and any class that is neither an aggregate nor has a
    // value member fall through every branch and stay unchanged.
    if constexpr (std::is_same_v<T, std::string>) {
        value = shown(value);
    } else if constexpr (IsOptional<T>::value) {
        if (value) showIn(*value, shown);
    } else if constexpr (IsVector<T>::value) {
        for (auto& item : value) showIn(item, shown);
    } else if constexpr (IsVariant<T>::value) {
        std::visit([shown](auto& alternative) { showIn(alternative, shown); }, value);
    } else if constexpr (std::is_class_v<T> && std::is_aggregate_v<T>) {
        // Tested before the value branch, so an aggregate that has a member named value is still
        // walked member by member. std::string, a class but not an aggregate, has already been
        // caught by the first branch.
        forEachMember(value, [shown](auto& member) { showIn(member, shown); });
    } else if constexpr (std::is_class_v<T> && requires { value.value; }) {
        showIn(value.value, shown);  // a case wrapped in a structure of its own
    }
}

// The cases whose text is a message of several lines (git's words, an
// error's description): each line is shown, the line breaks kept, and the
// tabs that start a line are its indentation, four spaces each.
template <class Case>
concept OfLines = std::is_same_v<Case, Text::Raw>;

// Strips the tabs at the start of the line, writing four spaces for each, and passes only the rest
// to shown, so shown never sees those tabs. A line of two tabs and then x gives eight spaces
// followed by shown applied to x. A tab that comes after any other character stays in the text
// handed to shown.
std::string shownLine(std::string_view line, Text::NameShown shown) {
    std::string out;
    for (; !line.empty() && line.front() == '\t'; line.remove_prefix(1)) out += "    ";
    return out + shown(line);
}

// True for every case except Plain that has at least one member, whether or not any member is a
// string. Cases that hold only counts or enums therefore also get a copy from withNamesShown.
// Plain is excluded by name rather than left to memberCount.
template <class Case>
concept CarriesText = !std::is_same_v<Case, Text::Plain> && memberCount<Case>() > 0;

template <class Case>
void showNames(Case& payload, Text::NameShown shown) {
    if constexpr (OfLines<Case>) {
        std::string lines;
        std::size_t start = 0;
        // Shows the piece before each newline and puts the newline back. The piece after the last
        // newline is also passed to shown, even when it is empty. For text a, newline, b this
        // yields shown of a, a newline, then shown of b; text with no newline is shown as a single
        // line.
        for (std::size_t end; (end = payload.text.find('\n', start)) != std::string::npos; start = end + 1) {
            lines += shownLine(std::string_view(payload.text).substr(start, end - start), shown) + "\n";
        }
        payload.text = lines + shownLine(std::string_view(payload.text).substr(start), shown);
    } else {
        // Every other case is walked by type, starting with the payload aggregate itself, so its
        // members are visited in declaration order.
        showIn(payload, shown);
    }
}
}  // namespace

Text::Text(Value value) : value(std::move(value)) {}
// A Plain message sits directly in the Plain alternative, with no payload structure around it.
Text::Text(Plain plain) : value(std::in_place_type<Plain>, plain) {}
// Goes through copyOf, so copying a Text costs one payload copy plus one move into place.
Text::Text(const Text& other) : value(copyOf(other.value)) {}
Text::Text(Text&&) noexcept = default;
// The self check keeps copyOf from running when a Text is assigned to itself. Otherwise a complete
// new Value is built first and only then move-assigned, so value is replaced only after the copy
// has finished.
Text& Text::operator=(const Text& other) {
    if (this != &other) {
        value = copyOf(other.value);
    }
    return *this;
}
Text& Text::operator=(Text&&) noexcept = default;
Text::~Text() = default;

bool Text::operator==(const Text& other) const {
    // Equal only when both hold the same alternative and those payloads compare equal, as
    // std::variant's operator== decides.
    return value == other.value;
}

std::size_t Text::caseIndex() const {
    // Every Plain enumerator would share the one index of the Plain alternative, so each is given
    // its own number after payloadCaseCount instead. An enumerator whose underlying value is 2
    // yields payloadCaseCount + 2. Every other case returns its index in the variant.
    if (const auto* plain = std::get_if<Plain>(&value)) {
        return payloadCaseCount + static_cast<std::size_t>(*plain);
    }
    return value.index();
}

// Works on a copy of the active payload, so this Text stays unchanged. It returns nullopt for
// Plain and for cases with no members. Otherwise it returns a new Text of the same case in which
// every string has been passed through shown.
std::optional<Text> Text::withNamesShown(NameShown shown) const {
    return std::visit(
        [shown](const auto& payload) -> std::optional<Text> {
            using Case = std::decay_t<decltype(payload)>;
            if constexpr (CarriesText<Case>) {
                Case copy(payload);
                showNames(copy, shown);
                return Text(Value(std::in_place_type<Case>, std::move(copy)));
            } else {
                return std::nullopt;
            }
        },
        value);
}

std::string Text::render(Language language) const {
    // Only Language::es gets Spanish; every other language gets the English wording.
    return language == Language::es ? spanish() : english();
}

std::string Text::plural(std::int64_t count, std::string_view singular, std::string_view pluralForm) {
    // Only a count of exactly one takes the singular, written with a literal 1. Zero, negative and
    // larger counts take the plural form after the count as detail::decimal writes it, so a count
    // of zero with file and files ends in files.
    if (count == 1) {
        return "1 " + std::string(singular);
    }
    return detail::decimal(count) + " " + std::string(pluralForm);
}

std::string Text::operationName(RepositoryOperation operation) {
    // A value that matches none of the listed enumerators leaves the switch and gets an empty
    // string.
    switch (operation) {
    case RepositoryOperation::merge:
        return "merge";
    case RepositoryOperation::rebase:
        return "rebase";
    case RepositoryOperation::cherryPick:
        return "cherry-pick";
    case RepositoryOperation::revert:
        return "revert";
    case RepositoryOperation::am:
        return "git am";
    }
    return {};
}

std::string Text::operationTitle(RepositoryOperation operation) {
    // Only the first character is capitalized, and only when it is an ASCII lower-case letter, so
    // cherry-pick becomes Cherry-pick. An empty name from an unlisted operation comes back empty
    // because of the guard.
    std::string name = operationName(operation);
    // A command line keeps its lower case.
    if (operation == RepositoryOperation::am) return name;
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') {
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
    }
    return name;
}

Text Text::doctorTitle(std::string version) {
    // Every factory below has this shape. The arguments are moved into the payload aggregate by
    // position, so their order must match the order in which the payload declares its members, and
    // the payload is then constructed in place in the variant.
    return Text(Value(std::in_place_type<DoctorTitle>, DoctorTitle{std::move(version)}));
}

Text Text::doctorGit(std::string path, std::string version) {
    return Text(Value(std::in_place_type<DoctorGit>, DoctorGit{std::move(path), std::move(version)}));
}

Text Text::doctorIdentity(std::string name, std::string email) {
    return Text(Value(std::in_place_type<DoctorIdentity>, DoctorIdentity{std::move(name), std::move(email)}));
}

Text Text::doctorHelper(std::string helper) {
    return Text(Value(std::in_place_type<DoctorHelper>, DoctorHelper{std::move(helper)}));
}

Text Text::doctorSSHKeys(std::int64_t count) {
    // A count is still a member, so withNamesShown returns a copy of this case even though it
    // holds no string to rewrite.
    return Text(Value(std::in_place_type<DoctorSSHKeys>, DoctorSSHKeys{count}));
}

Text Text::doctorTerminal(std::string terminal) {
    return Text(Value(std::in_place_type<DoctorTerminal>, DoctorTerminal{std::move(terminal)}));
}

Text Text::probeDeviceAttributes(std::string attributes) {
    return Text(Value(std::in_place_type<ProbeDeviceAttributes>, ProbeDeviceAttributes{std::move(attributes)}));
}

Text Text::probeModeSupported(std::string mode) {
    return Text(Value(std::in_place_type<ProbeModeSupported>, ProbeModeSupported{std::move(mode)}));
}

Text Text::probeModeUnsupported(std::string mode) {
    return Text(Value(std::in_place_type<ProbeModeUnsupported>, ProbeModeUnsupported{std::move(mode)}));
}

Text Text::probeModeNoAnswer(std::string mode) {
    return Text(Value(std::in_place_type<ProbeModeNoAnswer>, ProbeModeNoAnswer{std::move(mode)}));
}

Text Text::probeTrueColor(std::optional<bool> kept) {
    return Text(Value(std::in_place_type<ProbeTrueColor>, ProbeTrueColor{kept}));
}

Text Text::probeClick(std::string encoding, std::int64_t x, std::int64_t y) {
    // encoding is the only member that shown rewrites; the two coordinates are integers and are
    // copied as given.
    return Text(Value(std::in_place_type<ProbeClick>, ProbeClick{std::move(encoding), x, y}));
}

Text Text::scrollProbePrompt(std::int64_t seconds) {
    return Text(Value(std::in_place_type<ScrollProbePrompt>, ScrollProbePrompt{seconds}));
}

Text Text::scrollProbeTotals(std::int64_t events, std::int64_t gestures) {
    return Text(Value(std::in_place_type<ScrollProbeTotals>, ScrollProbeTotals{events, gestures}));
}

Text Text::scrollProbeGesture(std::int64_t index, std::int64_t events, std::int64_t milliseconds, std::int64_t longestGap, std::string direction) {
    // Five members, within the nine that forEachMember binds; of these only direction is a string.
    return Text(Value(std::in_place_type<ScrollProbeGesture>, ScrollProbeGesture{index, events, milliseconds, longestGap, std::move(direction)}));
}

Text Text::commitButton(std::int64_t count, std::string branch) {
    return Text(Value(std::in_place_type<CommitButton>, CommitButton{count, std::move(branch)}));
}

Text Text::amendButton(std::string branch) {
    return Text(Value(std::in_place_type<AmendButton>, AmendButton{std::move(branch)}));
}

Text Text::toastAmended(std::string summary) {
    return Text(Value(std::in_place_type<ToastAmended>, ToastAmended{std::move(summary)}));
}

Text Text::raw(std::string text) {
    // Raw is the only case that showNames handles line by line. Text given here keeps its line
    // breaks and has its leading tabs turned into indentation when names are shown.
    return Text(Value(std::in_place_type<Raw>, Raw{std::move(text)}));
}

Text Text::keyHelp(::tarv::core::KeyHelpItem item) {
    return Text(Value(std::in_place_type<KeyHelp>, KeyHelp{item}));
}

Text Text::mergeIntoTitle(std::string branch) {
    return Text(Value(std::in_place_type<MergeIntoTitle>, MergeIntoTitle{std::move(branch)}));
}

Text Text::mergePickerButton(std::string branch) {
    return Text(Value(std::in_place_type<MergePickerButton>, MergePickerButton{std::move(branch)}));
}

Text Text::toastMerged(std::string branch) {
    return Text(Value(std::in_place_type<ToastMerged>, ToastMerged{std::move(branch)}));
}

Text Text::mergeConflictsBody(std::int64_t count) {
    return Text(Value(std::in_place_type<MergeConflictsBody>, MergeConflictsBody{count}));
}

Text Text::operationBanner(::tarv::core::RepositoryOperation operation, std::int64_t conflicts) {
    return Text(Value(std::in_place_type<OperationBanner>, OperationBanner{operation, conflicts}));
}

Text Text::operationConflictsTitle(::tarv::core::RepositoryOperation operation) {
    return Text(Value(std::in_place_type<OperationConflictsTitle>, OperationConflictsTitle{operation}));
}

Text Text::operationConflictsBody(::tarv::core::RepositoryOperation operation, std::int64_t count) {
    return Text(Value(std::in_place_type<OperationConflictsBody>, OperationConflictsBody{operation, count}));
}

Text Text::continueOperationLabel(::tarv::core::RepositoryOperation operation) {
    return Text(Value(std::in_place_type<ContinueOperationLabel>, ContinueOperationLabel{operation}));
}

Text Text::toastReset(::tarv::core::ResetMode mode, std::string target) {
    return Text(Value(std::in_place_type<ToastReset>, ToastReset{mode, std::move(target)}));
}

Text Text::toastRebased(std::string onto) {
    return Text(Value(std::in_place_type<ToastRebased>, ToastRebased{std::move(onto)}));
}

Text Text::rebaseOntoTitle(std::string branch) {
    return Text(Value(std::in_place_type<RebaseOntoTitle>, RebaseOntoTitle{std::move(branch)}));
}

Text Text::rebasePickerButton(std::string branch) {
    return Text(Value(std::in_place_type<RebasePickerButton>, RebasePickerButton{std::move(branch)}));
}

Text Text::newBranchFromCommit(std::string commit) {
    return Text(Value(std::in_place_type<NewBranchFromCommit>, NewBranchFromCommit{std::move(commit)}));
}

Text Text::completeMerge(std::string branch) {
    return Text(Value(std::in_place_type<CompleteMerge>, CompleteMerge{std::move(branch)}));
}

Text Text::conflictTitle(std::int64_t index, std::int64_t total) {
    return Text(Value(std::in_place_type<ConflictTitle>, ConflictTitle{index, total}));
}

Text Text::conflictCurrentLabel(std::string name) {
    return Text(Value(std::in_place_type<ConflictCurrentLabel>, ConflictCurrentLabel{std::move(name)}));
}

Text Text::conflictIncomingLabel(std::string name) {
    return Text(Value(std::in_place_type<ConflictIncomingLabel>, ConflictIncomingLabel{std::move(name)}));
}

Text Text::newWorktreeWillBe(std::string path) {
    return Text(Value(std::in_place_type<NewWorktreeWillBe>, NewWorktreeWillBe{std::move(path)}));
}

Text Text::toastWorktreeCreated(std::string path) {
    return Text(Value(std::in_place_type<ToastWorktreeCreated>, ToastWorktreeCreated{std::move(path)}));
}

Text Text::toastWorktreeRemoved(std::string path) {
    return Text(Value(std::in_place_type<ToastWorktreeRemoved>, ToastWorktreeRemoved{std::move(path)}));
}

Text Text::toastRepositoriesMissing(std::vector<std::string> paths) {
    // When names are shown, each path in the list is passed through shown on its own, in list
    // order, and an empty list stays empty.
    return Text(Value(std::in_place_type<ToastRepositoriesMissing>, ToastRepositoriesMissing{std::move(paths)}));
}

Text Text::newTagTitle(std::string commit) {
    return Text(Value(std::in_place_type<NewTagTitle>, NewTagTitle{std::move(commit)}));
}

Text Text::toastTagCreated(std::string tag) {
    return Text(Value(std::in_place_type<ToastTagCreated>, ToastTagCreated{std::move(tag)}));
}

Text Text::toastTagDeleted(std::string tag) {
    return Text(Value(std::in_place_type<ToastTagDeleted>, ToastTagDeleted{std::move(tag)}));
}

Text Text::credentialsUsername(std::optional<std::string> subject) {
    // When subject is empty the payload holds no string, and showing names leaves it empty.
    return Text(Value(std::in_place_type<CredentialsUsername>, CredentialsUsername{std::move(subject)}));
}

Text Text::credentialsPassword(std::optional<std::string> subject) {
    return Text(Value(std::in_place_type<CredentialsPassword>, CredentialsPassword{std::move(subject)}));
}

Text Text::credentialsPassphrase(std::optional<std::string> subject) {
    return Text(Value(std::in_place_type<CredentialsPassphrase>, CredentialsPassphrase{std::move(subject)}));
}

Text Text::credentialsConfirm(std::optional<std::string> subject) {
    return Text(Value(std::in_place_type<CredentialsConfirm>, CredentialsConfirm{std::move(subject)}));
}

Text Text::credentialsSshTitle(std::optional<std::string> host) {
    return Text(Value(std::in_place_type<CredentialsSshTitle>, CredentialsSshTitle{std::move(host)}));
}

Text Text::credentialsSshAsks(std::optional<std::string> host) {
    return Text(Value(std::in_place_type<CredentialsSshAsks>, CredentialsSshAsks{std::move(host)}));
}

Text Text::remoteChangeBody(std::optional<std::string> from, std::string to, std::optional<std::string> otherHost) {
    return Text(Value(std::in_place_type<RemoteChangeBody>,
                      RemoteChangeBody{std::move(from), std::move(to), std::move(otherHost)}));
}

Text Text::unsettledCommit(std::vector<::tarv::core::MarkHolder> holders, std::string failure, bool indexLocked,
                           std::string englishFailure, std::optional<unsigned> otherUser,
                           std::string otherUserName) {
    // Six members, within the nine that forEachMember binds. failure, englishFailure and
    // otherUserName are each passed through shown, while indexLocked and otherUser are left as
    // they are, and each holder is walked by its own type.
    return Text(Value(std::in_place_type<UnsettledCommit>,
                      UnsettledCommit{std::move(holders), std::move(failure), indexLocked, std::move(englishFailure),
                                      otherUser, std::move(otherUserName)}));
}

Text Text::clearedCommitRecord(std::string path) {
    return Text(Value(std::in_place_type<ClearedCommitRecord>, ClearedCommitRecord{std::move(path)}));
}

Text Text::writeTurnWaiting(std::vector<::tarv::core::MarkHolder> holders,
                            std::vector<::tarv::core::WriteKind> writes) {
    return Text(Value(std::in_place_type<WriteTurnWaiting>, WriteTurnWaiting{std::move(holders), std::move(writes)}));
}

Text Text::writesGivenUp(std::vector<::tarv::core::WriteKind> writes, std::optional<std::string> left) {
    return Text(Value(std::in_place_type<WritesGivenUp>, WritesGivenUp{std::move(writes), std::move(left)}));
}

Text Text::operationStillWorking(::tarv::core::RepositoryOperation operation,
                                 std::vector<::tarv::core::MarkHolder> holders) {
    return Text(Value(std::in_place_type<OperationStillWorking>, OperationStillWorking{operation, std::move(holders)}));
}

Text Text::branchMovedNotDeleted(std::string branch) {
    // Shares DeleteBranchRefused with branchNotFullyMerged below; the two differ only in whether
    // the second member is empty.
    return Text(Value(std::in_place_type<DeleteBranchRefused>, DeleteBranchRefused{std::move(branch), std::nullopt}));
}

Text Text::branchNotFullyMerged(std::string branch, std::string into) {
    return Text(Value(std::in_place_type<DeleteBranchRefused>,
                      DeleteBranchRefused{std::move(branch), std::move(into)}));
}

Text Text::gitFolderWithoutWorkingTree(std::string path) {
    return Text(Value(std::in_place_type<GitFolderWithoutWorkingTree>, GitFolderWithoutWorkingTree{std::move(path)}));
}

Text Text::doctorGitFailing(std::string path, std::string said) {
    // Unlike raw, the said text is shown as one string, so a message of several lines here is
    // passed to shown whole, tabs included.
    return Text(Value(std::in_place_type<DoctorGitFailing>, DoctorGitFailing{std::move(path), std::move(said)}));
}

Text Text::filterHidesChanges(std::int64_t count, std::string filter) {
    return Text(Value(std::in_place_type<FilterHidesChanges>, FilterHidesChanges{count, std::move(filter)}));
}

Text Text::filterClearHint(std::optional<std::string> key) {
    return Text(Value(std::in_place_type<FilterClearHint>, FilterClearHint{std::move(key)}));
}

Text Text::credentialsSshHostKeyAsks(std::optional<std::string> host) {
    return Text(Value(std::in_place_type<CredentialsSshHostKeyAsks>, CredentialsSshHostKeyAsks{std::move(host)}));
}

Text Text::credentialsSshKeyPassphrase(std::optional<std::string> key) {
    return Text(Value(std::in_place_type<CredentialsSshKeyPassphrase>, CredentialsSshKeyPassphrase{std::move(key)}));
}

Text Text::secretNotStored(std::string message) {
    return Text(Value(std::in_place_type<SecretNotStored>, SecretNotStored{std::move(message)}));
}

Text Text::repositoryListNotSaved(std::optional<::tarv::core::RegistryFailure> failure, bool atQuit) {
    // failure may be empty; when it is present, showIn walks it according to its own type, and
    // atQuit is left unchanged.
    return Text(Value(std::in_place_type<RepositoryListNotSaved>, RepositoryListNotSaved{std::move(failure), atQuit}));
}

Text Text::repositoryListKeptAside(std::string path) {
    return Text(Value(std::in_place_type<RepositoryListKeptAside>, RepositoryListKeptAside{std::move(path)}));
}

Text Text::asideCopyOf(std::optional<std::string> origin) {
    return Text(Value(std::in_place_type<AsideCopyOf>, AsideCopyOf{std::move(origin)}));
}

Text Text::asideCopyKept(std::optional<std::string> origin) {
    return Text(Value(std::in_place_type<AsideCopyKept>, AsideCopyKept{std::move(origin)}));
}

Text Text::hint(::tarv::core::HintItem item) {
    return Text(Value(std::in_place_type<Hint>, Hint{item}));
}

Text Text::terminalTooSmall(std::int64_t width, std::int64_t height) {
    return Text(Value(std::in_place_type<TerminalTooSmall>, TerminalTooSmall{width, height}));
}

Text Text::branchStatus(std::string branch, std::int64_t changes) {
    return Text(Value(std::in_place_type<BranchStatus>, BranchStatus{std::move(branch), changes}));
}

Text Text::coAuthorsLine(std::vector<std::string> coAuthors) {
    return Text(Value(std::in_place_type<CoAuthorsLine>, CoAuthorsLine{std::move(coAuthors)}));
}

Text Text::command(::tarv::core::AppCommand command) {
    return Text(Value(std::in_place_type<Command>, Command{command}));
}

Text Text::remoteFailure(::tarv::core::RemoteFailure failure) {
    // The payload type has the same name as the ::tarv::core type it wraps. The qualified
    // parameter type names the outer type, while the unqualified name in the body finds Text's own
    // case first.
    return Text(Value(std::in_place_type<RemoteFailure>, RemoteFailure{std::move(failure)}));
}

Text Text::failureFix(::tarv::core::FailureFix fix) {
    return Text(Value(std::in_place_type<FailureFix>, FailureFix{std::move(fix)}));
}

Text Text::toastRemoteChanged(std::string url) {
    return Text(Value(std::in_place_type<ToastRemoteChanged>, ToastRemoteChanged{std::move(url)}));
}

Text Text::tabChanges(std::int64_t count) {
    return Text(Value(std::in_place_type<TabChanges>, TabChanges{count}));
}

Text Text::changedFiles(std::int64_t count) {
    return Text(Value(std::in_place_type<ChangedFiles>, ChangedFiles{count}));
}

Text Text::filesChangedCount(std::int64_t count) {
    return Text(Value(std::in_place_type<FilesChangedCount>, FilesChangedCount{count}));
}

Text Text::signInInstructions(std::string url) {
    return Text(Value(std::in_place_type<SignInInstructions>, SignInInstructions{std::move(url)}));
}

Text Text::signedInAs(std::string login) {
    return Text(Value(std::in_place_type<SignedInAs>, SignedInAs{std::move(login)}));
}

Text Text::toastSignedIn(std::string login) {
    return Text(Value(std::in_place_type<ToastSignedIn>, ToastSignedIn{std::move(login)}));
}

Text Text::toastPullRequestCheckedOut(std::string branch) {
    return Text(Value(std::in_place_type<ToastPullRequestCheckedOut>, ToastPullRequestCheckedOut{std::move(branch)}));
}

Text Text::hostingNetwork(std::string message) {
    return Text(Value(std::in_place_type<HostingNetwork>, HostingNetwork{std::move(message)}));
}

Text Text::hostingForbidden(std::string message) {
    return Text(Value(std::in_place_type<HostingForbidden>, HostingForbidden{std::move(message)}));
}

Text Text::publishForbidden(std::string message) {
    return Text(Value(std::in_place_type<PublishForbidden>, PublishForbidden{std::move(message)}));
}

Text Text::hostingHTTP(std::int64_t status, std::string message) {
    return Text(Value(std::in_place_type<HostingHTTP>, HostingHTTP{status, std::move(message)}));
}

Text Text::renameBranchTitle(std::string branch) {
    return Text(Value(std::in_place_type<RenameBranchTitle>, RenameBranchTitle{std::move(branch)}));
}

Text Text::deleteBranchTitle(std::string branch) {
    return Text(Value(std::in_place_type<DeleteBranchTitle>, DeleteBranchTitle{std::move(branch)}));
}

Text Text::deleteBranchBody(std::string branch, std::optional<std::string> keptIn) {
    return Text(Value(std::in_place_type<DeleteBranchBody>, DeleteBranchBody{std::move(branch), std::move(keptIn)}));
}

Text Text::deleteBranchForceBody(std::string branch, std::optional<std::string> keptIn,
                                 std::optional<std::string> unmergedInto, std::optional<std::string> heldBy) {
    // Four members, three of them optional; showing names rewrites only the optionals that are
    // present, along with branch.
    return Text(Value(std::in_place_type<DeleteBranchForceBody>,
                      DeleteBranchForceBody{std::move(branch), std::move(keptIn), std::move(unmergedInto),
                                            std::move(heldBy)}));
}

Text Text::toastBranchRenamed(std::string branch) {
    return Text(Value(std::in_place_type<ToastBranchRenamed>, ToastBranchRenamed{std::move(branch)}));
}

Text Text::toastBranchDeleted(std::string branch, std::optional<std::string> keptIn) {
    return Text(
        Value(std::in_place_type<ToastBranchDeleted>, ToastBranchDeleted{std::move(branch), std::move(keptIn)}));
}

Text Text::newBranchWillBe(std::string name) {
    return Text(Value(std::in_place_type<NewBranchWillBe>, NewBranchWillBe{std::move(name)}));
}

Text Text::discardBody(std::int64_t count) {
    return Text(Value(std::in_place_type<DiscardBody>, DiscardBody{count}));
}

Text Text::toastCommitted(std::string summary) {
    return Text(Value(std::in_place_type<ToastCommitted>, ToastCommitted{std::move(summary)}));
}

Text Text::toastPublished(std::string branch) {
    return Text(Value(std::in_place_type<ToastPublished>, ToastPublished{std::move(branch)}));
}

Text Text::toastBranchSwitched(std::string branch) {
    return Text(Value(std::in_place_type<ToastBranchSwitched>, ToastBranchSwitched{std::move(branch)}));
}

Text Text::toastBranchCreated(std::string branch) {
    return Text(Value(std::in_place_type<ToastBranchCreated>, ToastBranchCreated{std::move(branch)}));
}

Text Text::onboardingGitTooOld(std::string found, std::string minimum) {
    return Text(Value(std::in_place_type<OnboardingGitTooOld>, OnboardingGitTooOld{std::move(found), std::move(minimum)}));
}

Text Text::notARepository(std::string path) {
    return Text(Value(std::in_place_type<NotARepository>, NotARepository{std::move(path)}));
}

Text Text::keymapNotice(std::int64_t problems) {
    return Text(Value(std::in_place_type<KeymapNotice>, KeymapNotice{problems}));
}

Text Text::keymapMalformed(std::string path) {
    return Text(Value(std::in_place_type<KeymapMalformed>, KeymapMalformed{std::move(path)}));
}

Text Text::keymapProblem(::tarv::core::KeymapProblem problem) {
    // As with remoteFailure, the unqualified KeymapProblem in the body names Text's case, which
    // wraps the ::tarv::core type.
    return Text(Value(std::in_place_type<KeymapProblem>, KeymapProblem{std::move(problem)}));
}

Text Text::keymapFile(std::string path, bool exists) {
    return Text(Value(std::in_place_type<KeymapFile>, KeymapFile{std::move(path), exists}));
}

Text Text::galleryHint(std::int64_t page, std::int64_t count, std::string title) {
    // page and count are integers copied as given; only title is passed through shown.
    return Text(Value(std::in_place_type<GalleryHint>, GalleryHint{page, count, std::move(title)}));
}

Text Text::toastPublishedRepository(std::string fullName) {
    return Text(Value(std::in_place_type<ToastPublishedRepository>, ToastPublishedRepository{std::move(fullName)}));
}

Text Text::toastIgnored(std::string path) {
    return Text(Value(std::in_place_type<ToastIgnored>, ToastIgnored{std::move(path)}));
}

Text Text::toastIgnoredUntracked(std::string path) {
    return Text(Value(std::in_place_type<ToastIgnoredUntracked>, ToastIgnoredUntracked{std::move(path)}));
}

Text Text::syncFetch(std::string remote) {
    return Text(Value(std::in_place_type<SyncFetch>, SyncFetch{std::move(remote)}));
}

Text Text::syncPull(std::string remote) {
    return Text(Value(std::in_place_type<SyncPull>, SyncPull{std::move(remote)}));
}

Text Text::syncPush(std::string remote) {
    return Text(Value(std::in_place_type<SyncPush>, SyncPush{std::move(remote)}));
}

Text Text::syncPublishBranchHint(std::string remote) {
    return Text(Value(std::in_place_type<SyncPublishBranchHint>, SyncPublishBranchHint{std::move(remote)}));
}

Text Text::syncLastFetched(::tarv::core::RelativeTime time) {
    // The RelativeTime is moved into the payload; showIn changes only the strings it finds inside,
    // according to their types.
    return Text(Value(std::in_place_type<SyncLastFetched>, SyncLastFetched{std::move(time)}));
}

Text Text::syncCommitsToPull(std::int64_t count) {
    return Text(Value(std::in_place_type<SyncCommitsToPull>, SyncCommitsToPull{count}));
}

Text Text::syncCommitsToPush(std::int64_t count) {
    return Text(Value(std::in_place_type<SyncCommitsToPush>, SyncCommitsToPush{count}));
}

Text Text::relative(::tarv::core::RelativeTime time) {
    // Wraps a RelativeTime like syncLastFetched, but in a case of its own, so the two keep
    // separate variant indices.
    return Text(Value(std::in_place_type<Relative>, Relative{std::move(time)}));
}

}  // namespace tarv::core
