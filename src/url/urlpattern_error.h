#pragma once
// The one error type of URL Pattern: what a script would see as a TypeError.

#include <string>

namespace ormel::url {

/// Why a pattern could not be built or an input could not be matched.
struct pattern_error {
    std::string message;
};

}  // namespace ormel::url
