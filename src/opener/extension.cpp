#include "opener/extension.h"

#include "bridge/page_scripts.h"

namespace ormel::opener {

std::unique_ptr<shell::extension> make_extension() { return std::make_unique<extension>(bridge::link_click_script()); }

}  // namespace ormel::opener
