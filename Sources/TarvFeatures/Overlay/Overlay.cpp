/*
 * Builds message overlays and defines Overlay's copy, move, destruction and equality, with
 * compile-time checks that the variant's alternatives line up with Kind. Copy construction and
 * assignment build the value through copyThroughMove and copy sight and coversOverlay directly;
 * moves are defaulted. Equality looks only at the value.
 */
#include "TarvFeatures/Overlay/Overlay.hpp"

namespace tarv::features {

// kind() casts value.index() to Kind, so these checks stop the build if the variant gains or loses
// an alternative without kindCount following, or if a spot-checked alternative leaves its Kind
// position.
static_assert(std::variant_size_v<Overlay::Value> == Overlay::kindCount);
static_assert(std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(Overlay::Kind::addRepository),
                                                        Overlay::Value>,
                             PathPromptState>);
static_assert(std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(Overlay::Kind::credentials),
                                                        Overlay::Value>,
                             CredentialPromptState>);
static_assert(std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(Overlay::Kind::help), Overlay::Value>,
                             Overlay::Help>);

Overlay Overlay::message(core::Text title, core::Text body, std::vector<core::FailureFix> fixes) {
    return Overlay(Message{std::move(title), std::move(body), std::move(fixes)});
}

// Message declares detail after fixes, so detail goes last here; list keeps its default.
Overlay Overlay::message(core::Text title, core::Text body, std::string detail, std::vector<core::FailureFix> fixes) {
    return Overlay(Message{std::move(title), std::move(body), std::move(fixes), std::move(detail)});
}

Overlay::Overlay(const Overlay& other)
    : value(copyThroughMove(other.value)), sight(other.sight), coversOverlay(other.coversOverlay) {}
Overlay::Overlay(Overlay&&) noexcept = default;
Overlay& Overlay::operator=(const Overlay& other) {
    // On self-assignment nothing is touched, so the value is never rebuilt from itself.
    if (this != &other) {
        value = copyThroughMove(other.value);
        sight = other.sight;
        coversOverlay = other.coversOverlay;
    }
    return *this;
}
Overlay& Overlay::operator=(Overlay&&) noexcept = default;
Overlay::~Overlay() = default;
// What the dialog shows and holds; whether the user could have seen it yet
// is not part of it (`sight` only routes the keys typed meanwhile).
bool Overlay::operator==(const Overlay& other) const {
    return value == other.value;
}

}  // namespace tarv::features
