#pragma once
// The error value of the program's own layers. (The URL library, which stands alone, has its own.)

#include <string>

namespace ormel::support {

/// A failure, with a description meant for a person: a complete phrase, shown as it stands.
struct error {
    std::string description;
    friend bool operator==(const error&, const error&) = default;
};

}  // namespace ormel::support
