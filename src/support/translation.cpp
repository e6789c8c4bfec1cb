/*
 * Provides the translator that returns its source text unchanged, as an owned copy.
 */
#include "support/translation.h"

namespace ormel::support {

std::string as_written(std::string_view source) { return std::string(source); }

}  // namespace ormel::support
