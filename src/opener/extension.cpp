#include "opener/extension.h"

namespace ormel::opener {

std::unique_ptr<shell::extension> make_extension() {
    // The link-click script joins here once the page helper scripts exist.
    return std::make_unique<extension>();
}

}  // namespace ormel::opener
