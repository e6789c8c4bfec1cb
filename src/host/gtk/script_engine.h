#pragma once
// The script engine's own options for the program's engine processes. The engine reads each of
// them from a variable of its process's environment (JSC_<option>) when the process starts, and
// its processes inherit the program's environment, so the program puts them there before any
// engine process or thread exists. A variable the user has set is never changed.

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "support/environment.h"

namespace ormel::host::gtk::script_engine {

/// One of the engine's options, as the variable its processes read it from.
struct option {
    std::string_view variable;
    std::string_view value;
    friend bool operator==(const option&, const option&) = default;
};

/// What the program's engine processes run with.
///
/// The engine's small-footprint mode. A page kept open all day builds and drops views and
/// reloads; with the engine's defaults its collector never comes back for what that leaves in
/// the old generation, and the web process doubles over a working hour. In this mode it does,
/// and the process stays flat, at less than half the size after the hour. The cost is the
/// speed of the page's script: a view is built about a third slower, and a large first load
/// may take up to a third longer. The engine's compilers are untouched. bench/memory's README
/// gives the figures and the other options tried.
inline constexpr std::array program_options{
    option{"JSC_forceMiniVMMode", "1"},
};

/// Those of `options` whose variable the user has left unset: one set to anything, even to
/// nothing, is theirs.
[[nodiscard]] std::vector<option> choose(const support::environment_getter& environment,
                                         std::span<const option> options = program_options);

/// Puts `chosen` into the process environment, leaving any variable that is set. Call it before
/// any thread exists.
void apply(std::span<const option> chosen);

}  // namespace ormel::host::gtk::script_engine
