/*
 * Finds a command by linear search over its rows, so with duplicate names the first row serves.
 */
#include "shell/command_table.h"

#include <algorithm>

namespace ormel::shell {

bool table_extension::handle(command_call& call, bridge::invoke_responder& respond) {
    const auto row = std::ranges::find(m_commands, call.command, &command_row::name);
    if (row == m_commands.end()) return false;
    row->serve(call, respond);
    return true;
}

}  // namespace ormel::shell
