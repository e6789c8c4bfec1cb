#pragma once
// The program's own fatal start-up messages.

#include <string>
#include <string_view>

namespace ormel::launch_messages {

/// Building the application failed.
[[nodiscard]] inline std::string build_failed(std::string_view description) {
    return "erreur au lancement de Ormel Desktop: " + std::string(description);
}

}  // namespace ormel::launch_messages
