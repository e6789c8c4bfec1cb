/*
 * The static counter is initialized once, even when first calls coincide.
 */
#include "bridge/event_id.h"

namespace ormel::bridge {

event_id_counter& process_event_ids() {
    static event_id_counter counter;
    return counter;
}

}  // namespace ormel::bridge
