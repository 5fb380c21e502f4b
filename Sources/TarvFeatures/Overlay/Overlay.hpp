#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "TarvCore/Localization/Text.hpp"
#include "TarvCore/Models/FailureFix.hpp"
#include "TarvCore/Models/FileChange.hpp"
#include "TarvCore/Models/ListScroll.hpp"
#include "TarvFeatures/Architecture/VariantCase.hpp"
#include "TarvFeatures/Auth/SignInState.hpp"
#include "TarvFeatures/History/NewTagState.hpp"
#include "TarvFeatures/History/TagPickerState.hpp"
#include "TarvFeatures/Overlay/BranchPickerState.hpp"
#include "TarvFeatures/Overlay/ClonePromptState.hpp"
#include "TarvFeatures/Overlay/CoAuthorPromptState.hpp"
#include "TarvFeatures/Overlay/ContextMenuState.hpp"
#include "TarvFeatures/Overlay/CredentialPromptState.hpp"
#include "TarvFeatures/Overlay/DeleteBranchState.hpp"
#include "TarvFeatures/Overlay/NewBranchState.hpp"
#include "TarvFeatures/Overlay/PathPromptState.hpp"
#include "TarvFeatures/Overlay/RepositoryPickerState.hpp"
#include "TarvFeatures/Overlay/StashPickerState.hpp"
#include "TarvFeatures/Palette/PaletteState.hpp"
#include "TarvFeatures/Repositories/NewWorktreeState.hpp"
#include "TarvFeatures/Repositories/WorktreePickerState.hpp"
#include "TarvFeatures/Sync/PublishRepositoryState.hpp"

namespace tarv::features {

// The one modal layer above the screen, with the whole state of its kind.
//
// A kind whose payload is its own state type holds that state directly, so
// `Overlay{BranchPickerState(BranchPickerState::Mode::merge)}` opens the
// branch picker and `std::get_if<BranchPickerState>(&overlay.value)` reads
// it; the three other kinds are the structs `ConfirmDiscard`, `Message` and
// `Help`. The alternatives follow the order of `Kind`.
struct Overlay {
    enum class Kind {
        repositories,
        branches,
        palette,
        confirmDiscard,
        confirmDeleteBranch,
        message,
        newBranch,
        addRepository,
        coAuthor,
        signIn,
        newTag,
        tags,
        worktrees,
        newWorktree,
        clone,
        publishRepository,
        contextMenu,
        credentials,
        stashes,
        help,
    };
    static constexpr std::size_t kindCount = 20;

    // Confirmation before discarding these changed files.
    struct ConfirmDiscard {
        std::vector<core::FileChange> files;
        bool operator==(const ConfirmDiscard&) const = default;
    };
    // A message with optional fix buttons. `detail` is text from outside
    // (git's or a server's own words) shown after the body; `list.offset`
    // is the first line shown when the whole message does not fit
    // (nothing is selected).
    struct Message {
        core::Text title;
        core::Text body;
        std::vector<core::FailureFix> fixes;
        std::string detail{};
        core::ListScroll list{};
        bool operator==(const Message&) const = default;
    };
    // The shortcuts; `list.offset` is the first line shown when they do not
    // all fit (nothing is selected).
    struct Help {
        core::ListScroll list;
        bool operator==(const Help&) const = default;
    };

    using Value = std::variant<RepositoryPickerState,  // repositories
                               BranchPickerState,      // branches
                               PaletteState,           // palette
                               ConfirmDiscard,         // confirmDiscard
                               DeleteBranchState,      // confirmDeleteBranch
                               Message,                // message
                               NewBranchState,         // newBranch
                               PathPromptState,        // addRepository
                               CoAuthorPromptState,    // coAuthor
                               SignInState,            // signIn
                               NewTagState,            // newTag
                               TagPickerState,         // tags
                               WorktreePickerState,    // worktrees
                               NewWorktreeState,       // newWorktree
                               ClonePromptState,       // clone
                               PublishRepositoryState, // publishRepository
                               ContextMenuState,       // contextMenu
                               CredentialPromptState,  // credentials
                               StashPickerState,       // stashes
                               Help>;                  // help
    Value value;
    // How far a dialog the user did not open (a notice, a failure, git's
    // question) has come to the user's eyes: put up `notDrawn`, `drawn`
    // once a frame showing it was written (AppAction::OverlayDrawn), `seen`
    // once a person could have seen it (DialogTurn::seenAfter later, with
    // no key aimed elsewhere meanwhile). It takes keys only once seen; a key
    // read before was meant for what the screen showed (AppState). One the
    // user opened is seen from the start.
    enum class Sight { notDrawn, drawn, seen };
    Sight sight = Sight::seen;
    // It took the place of an overlay that had the keys (a list browsed,
    // another dialog): until it is seen, keys meant for that one go nowhere
    // rather than to the screen beneath.
    bool coversOverlay = false;
    // `sight` and `coversOverlay` are not compared: equality is what the
    // dialog shows and holds.

    template <CaseOf<Value> Case>
    Overlay(Case&& state)  // NOLINT: implicit on purpose
        : value(std::in_place_type<std::remove_cvref_t<Case>>, std::forward<Case>(state)) {}

    // A message overlay; no fix buttons unless given.
    static Overlay message(core::Text title, core::Text body, std::vector<core::FailureFix> fixes = {});
    // A message followed by `detail`.
    static Overlay message(core::Text title, core::Text body, std::string detail,
                           std::vector<core::FailureFix> fixes = {});

    Kind kind() const { return static_cast<Kind>(value.index()); }

    // Special members and equality are compiled once, in the .cpp.
    Overlay(const Overlay&);
    Overlay(Overlay&&) noexcept;
    Overlay& operator=(const Overlay&);
    Overlay& operator=(Overlay&&) noexcept;
    ~Overlay();
    bool operator==(const Overlay&) const;
};

}  // namespace tarv::features
