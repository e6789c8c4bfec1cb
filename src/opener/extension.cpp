#include "opener/extension.h"

namespace ormel::opener {

std::unique_ptr<shell::extension> make_extension() {
    return std::make_unique<extension>();
}

}  // namespace ormel::opener
