/*
 * Picks the options whose variables the environment lacks and, as a separate step, sets them; the
 * choice alone changes nothing in the process, so it can be computed and inspected first.
 */
#include "host/gtk/script_engine.h"

#include <glib.h>

#include <string>

namespace ormel::host::gtk::script_engine {

std::vector<option> choose(const support::environment_getter& environment, std::span<const option> options) {
    std::vector<option> chosen;
    for (const auto& o : options) {
        if (!environment(o.variable)) chosen.push_back(o);
    }
    return chosen;
}

void apply(std::span<const option> chosen) {
    for (const auto& o : chosen) {
        g_setenv(std::string(o.variable).c_str(), std::string(o.value).c_str(), FALSE);
    }
}

}  // namespace ormel::host::gtk::script_engine
