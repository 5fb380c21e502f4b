/*
 * Defines AppAction's copy, move, destruction and equality out of line, with copies going through
 * copyThroughMove.
 */
#include "TarvFeatures/App/AppAction.hpp"

namespace tarv::features {

// Fails to compile whenever a case is added to or removed from Value.
static_assert(std::variant_size_v<AppAction::Value> == 32);

AppAction::AppAction(const AppAction& other) : value(copyThroughMove(other.value)) {}
AppAction::AppAction(AppAction&&) noexcept = default;
AppAction& AppAction::operator=(const AppAction& other) {
    if (this != &other) value = copyThroughMove(other.value);
    return *this;
}
AppAction& AppAction::operator=(AppAction&&) noexcept = default;
AppAction::~AppAction() = default;
bool AppAction::operator==(const AppAction& other) const {
    return value == other.value;
}

}  // namespace tarv::features
