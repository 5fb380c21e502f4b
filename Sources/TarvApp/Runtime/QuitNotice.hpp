#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "TarvFeatures/App/AppState.hpp"

// The lines written on the normal screen when the program has quit and
// still waits for work under way (a commit whose hooks run long, a push):
// what it waits for and the way out, and how a pull or a push under way at
// quit ended. Ctrl-C ends the program at once while a local git, which runs
// in a session of its own, finishes by itself; a push, which may wait on its
// server for as long as the server likes, is stopped instead, never left
// running with nobody to end it. In the state's language.
namespace tarv::app::QuitNotice {

// `commitFinishing`: the commit (or undo) under way is in its finishing
// step, its git ended: that step is named instead of git. Git is named only
// where a write of the repository's runs: a wait for the changes of the
// repository list alone says that the list is being saved.
std::string waiting(const features::AppState& state, bool commitFinishing = false);

// The writes given up at quit, having written nothing: those `now` records
// from the `before`th on; none when there are none.
std::optional<std::string> givenUp(const features::AppState& now, std::size_t before);

// That the changes to the repository list this run made were not all
// saved, and why (the reason known last, its paths made inert); none when
// they were.
std::optional<std::string> registryNotSaved(const features::AppState& state);

// Whether ctrl-C while waiting stops the push under way (asked once).
bool interruptStopsPush(const features::AppState& state);

// The fetch, pull or push the state shows under way, if any.
std::optional<features::SyncState::Activity> syncUnderWay(const features::AppState& state);

// How the pull or push under way at quit (`atQuit`) ended, as `now` tells
// it (done, failed and why, or stopped), with any control character in
// what git or its server said made visible; none when none was under way,
// or it still is.
std::optional<std::string> ended(std::optional<features::SyncState::Activity> atQuit,
                                 const features::AppState& now);

// Whether the pull or push under way at quit failed or was stopped, as `now`
// tells it: the program then ends with a failure's exit code.
bool failed(std::optional<features::SyncState::Activity> atQuit, const features::AppState& now);

}  // namespace tarv::app::QuitNotice
