/*
 * Copies what getenv returns, keeping a variable that is set but empty apart from an unset one.
 */
#include "support/environment.h"

#include <cstdlib>

namespace ormel::support {

std::optional<std::string> process_environment(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

}  // namespace ormel::support
