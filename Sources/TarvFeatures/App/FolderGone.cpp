/*
 * Turns a GitError of case FolderGone into a check that finds the repository missing; an empty
 * pointer, any other case or any other exception sends nothing and answers false.
 */
#include "TarvFeatures/App/FolderGone.hpp"

#include <variant>

#include "TarvCore/Errors/GitError.hpp"

namespace tarv::features::FolderGone {

bool report(const std::exception_ptr& error, const std::string& path, const Effect<AppAction>::Send& send) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const core::GitError& failure) {
        if (!std::holds_alternative<core::GitError::FolderGone>(failure.value)) return false;
        send(AppAction::RepositoryChecked{path, false});
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace tarv::features::FolderGone
