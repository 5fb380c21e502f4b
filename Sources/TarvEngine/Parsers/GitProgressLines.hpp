#pragma once

#include <string>
#include <string_view>

namespace tarv::engine::GitProgressLines {

// What git wrote on its standard error without its progress meters: lines
// such as "Receiving objects:  45% (9/20), 1.2 MiB | 3 MiB/s" or
// "remote: Counting objects: 100% (20/20), done.", each state of a meter
// being ended by a carriage return. What is left (git's own messages, in
// order, one per line) is what a failure says.
std::string removed(std::string_view text);

// Whether one state of a line is a progress meter: a capitalised label of
// letters and spaces, ": ", then a count ("12", "45% (9/20)"...), with
// "remote: " in front when the server sent it.
bool isMeter(std::string_view segment);

}  // namespace tarv::engine::GitProgressLines
