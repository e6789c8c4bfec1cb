#pragma once
// The shell's error value.

#include <string>

#include "host/host.h"

namespace ormel::shell {

/// A failure of a shell operation, with a description meant for a person.
struct error {
    std::string description;

    [[nodiscard]] static error from(host::error e) { return {std::move(e.description)}; }
};

}  // namespace ormel::shell
