#include "bridge/drag_event.h"

namespace ormel::bridge {

drag_message drag_event_message(const host::drag_event& event) {
    const nlohmann::json position = {{"x", event.x}, {"y", event.y}};
    switch (event.phase) {
        case host::drag_phase::enter: return {"shell://drag-enter", {{"paths", event.paths}, {"position", position}}};
        case host::drag_phase::over: return {"shell://drag-over", {{"position", position}}};
        case host::drag_phase::drop: return {"shell://drag-drop", {{"paths", event.paths}, {"position", position}}};
        case host::drag_phase::leave: break;
    }
    return {"shell://drag-leave", nullptr};
}

}  // namespace ormel::bridge
