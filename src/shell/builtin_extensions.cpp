#include "shell/builtin_extensions.h"

#include "bridge/channel.h"
#include "shell/app.h"
#include "shell/command_table.h"

namespace ormel::shell {

namespace {

void serve_fetch(command_call& call, bridge::invoke_responder& respond) {
    respond(bridge::fetch_channel_data(call.application.channel_data(), call.request));
}

// Static storage, since the table_extension keeps only a span over these rows.
constexpr std::array<command_row, 1> channel_commands{command_row{"fetch", &serve_fetch}};

}  // namespace

std::unique_ptr<extension> make_channel_extension() {
    return std::make_unique<table_extension>(std::string(channel_extension_name), channel_commands);
}

std::expected<std::vector<std::unique_ptr<extension>>, support::error> make_builtin_extensions(
    std::string_view os_name) {
    std::vector<std::unique_ptr<extension>> made;
    for (const builtin_extension& row : builtin_extensions) {
        if (row.make) {
            made.push_back(row.make());
            continue;
        }
        std::optional<std::string> script;
        if (row.page_script) {
            auto filled = row.page_script(os_name);
            if (!filled) return std::unexpected(std::move(filled.error()));
            script = std::move(*filled);
        }
        made.push_back(std::make_unique<table_extension>(std::string(row.name), std::span<const command_row>{},
                                                         std::move(script)));
    }
    return made;
}

}  // namespace ormel::shell
