// The program's start-up with the real GTK host, plus test-only page commands that answer before
// authorization sees the call, so that a scenario can watch what reaches the shell:
//   plugin:probe|echo      answers with its input: JSON text as JSON, raw bytes as raw bytes
//   plugin:probe|describe  answers {"kind":"json","value":V} or {"kind":"binary","bytes":[...]}
//   plugin:probe|hold      answers only when plugin:probe|release is called (with "released")
//   plugin:probe|heap      answers the bytes the program's allocator has handed out and not taken
//                          back, for soak scenarios that look for leaks
//   plugin:probe|origin    answers {"caller":U,"local":B}: the caller URL and whether the shell
//                          classifies it as one of its own pages
//   plugin:probe|report    writes its JSON arguments as one line to standard output
// ORMEL_PROBE_PAGE_SCRIPT, when set, is a script given to every page after the bridge's own
// (for pages a scenario cannot write itself, such as the shell's placeholder page).
// ORMEL_PROBE_OS_NAME, when set, is the operating system the page scripts are written for (the
// other platforms' branches, played here); ORMEL_PROBE_ZOOM_HOTKEYS=1 gives the main window's
// web view the zoom keys, which the program's own window does not have.
// `--command-keys` prints the command key of every command of the compiled-in permission
// catalogue, one a line, and exits.
// Every other call goes to the shell's own dispatch; with ORMEL_PROBE_DISPATCH=seam (for the
// page-call benchmark, which compares the two) it goes instead to a stand-in that refuses without
// authorizing anything: the channel fetch is served, any other "plugin:" key is refused as not
// allowed and any other key as not found, the texts the shell's own dispatch gives this program.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/authorization.h"
#include "bridge/channel.h"
#include "bridge/invoke.h"
#include "host/gtk/gtk_host.h"
#include "manifest/manifest.h"
#include "manifest/permission_catalogue.h"
#include "policy/start_url.h"
#include "program/main_window.h"
#include "program/start.h"
#include "shell/builder.h"

namespace {

using namespace ormel;

[[noreturn]] void fail(std::string_view message) {
    std::fprintf(stderr, "bridge_probe: %.*s\n", static_cast<int>(message.size()), message.data());
    std::exit(2);
}

constexpr std::string_view prefix = "plugin:probe|";

class probe_commands {
public:
    /// Serves `request` when it names a probe command; false otherwise.
    bool serve(bridge::invoke_request& request, bridge::invoke_responder& respond) {
        const std::string_view command = request.command;
        if (!command.starts_with(prefix)) return false;
        const std::string_view name = command.substr(prefix.size());
        if (name == "echo") {
            if (auto* json = std::get_if<bridge::json_payload>(&request.body)) {
                respond(bridge::json_answer{std::move(json->text)});
            } else {
                respond(bridge::binary{std::move(std::get<bridge::binary>(request.body).bytes)});
            }
        } else if (name == "describe") {
            if (const auto* json = std::get_if<bridge::json_payload>(&request.body)) {
                respond(bridge::json_answer{R"({"kind":"json","value":)" + json->text + "}"});
            } else {
                std::vector<int> bytes;
                for (unsigned char c : std::get<bridge::binary>(request.body).bytes) bytes.push_back(c);
                respond(bridge::json_answer{nlohmann::json{{"kind", "binary"}, {"bytes", bytes}}.dump()});
            }
        } else if (name == "origin") {
            const bool local = std::holds_alternative<bridge::local_caller>(bridge::classify_caller(request.caller));
            respond(bridge::json_answer{nlohmann::json{{"caller", request.caller.href()}, {"local", local}}.dump()});
        } else if (name == "report") {
            const auto* json = std::get_if<bridge::json_payload>(&request.body);
            std::printf("%s\n", json ? json->text.c_str() : "null");
            std::fflush(stdout);
            respond(bridge::json_answer{"null"});
        } else if (name == "hold") {
            m_held.push_back(std::move(respond));
        } else if (name == "heap") {
            const struct mallinfo2 info = mallinfo2();
            respond(bridge::json_answer{std::to_string(info.uordblks + info.hblkhd)});
        } else if (name == "release") {
            for (auto& held : std::exchange(m_held, {})) held(bridge::json_answer{"\"released\""});
            respond(bridge::json_answer{"\"done\""});
        } else {
            respond(bridge::failure("no probe command " + std::string(name)));
        }
        return true;
    }

private:
    std::vector<bridge::invoke_responder> m_held;
};

/// Carries the page script a scenario asked for; its commands are served before dispatch.
class page_script_extension final : public shell::extension {
public:
    explicit page_script_extension(std::string script) : m_script(std::move(script)) {}
    [[nodiscard]] std::string_view name() const override { return "probe"; }
    [[nodiscard]] std::optional<std::string> page_script() const override { return m_script; }

private:
    std::string m_script;
};

/// Every command key of the catalogue, once each, in byte order.
int print_command_keys() {
    std::set<std::string> keys;
    for (const auto& [family_key, family] : manifest::make_permission_catalogue()) {
        for (const auto& [identifier, permission] : family.permissions) {
            for (const auto* commands : {&permission.allowed_commands, &permission.denied_commands}) {
                for (const std::string& command : *commands) keys.insert(manifest::command_key(family_key, command));
            }
        }
    }
    for (const std::string& key : keys) std::printf("%s\n", key.c_str());
    return 0;
}

/// The stand-in dispatch: no classification, no table, no extension lookup.
void seam_dispatch(shell::app& app, const bridge::invoke_request& request, bridge::invoke_responder respond) {
    if (request.command == bridge::channel_fetch_command) {
        respond(bridge::fetch_channel_data(app.channel_data(), request));
    } else if (request.command.starts_with("plugin:")) {
        respond(bridge::failure("Command " + request.command + " not allowed by ACL"));
    } else {
        respond(bridge::failure("Command " + request.command + " not found"));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--command-keys") == 0) return print_command_keys();
    auto start = policy::select_start_url(support::process_environment, "about:blank");
    if (!start) fail("ORMEL_APP_URL must name the page to load");

    host::gtk::gtk_host host("com.ormelcoaching.desktop");
    const char* os_name = std::getenv("ORMEL_PROBE_OS_NAME");
    program::start_adjustments adjust;
    if (os_name) adjust.os_name = os_name;
    auto probe = std::make_shared<probe_commands>();
    const char* which = std::getenv("ORMEL_PROBE_DISPATCH");
    const bool seam = which && std::strcmp(which, "seam") == 0;
    // The interceptor is asked once, while the application is built; the application it will
    // serve is known only after that, so the stand-in finds it through this slot.
    auto built_app = std::make_shared<shell::app*>(nullptr);
    const char* zoom = std::getenv("ORMEL_PROBE_ZOOM_HOTKEYS");
    const bool zoom_hotkeys = zoom && std::strcmp(zoom, "1") == 0;
    adjust.builder = [&](shell::builder& builder) {
        if (const char* script = std::getenv("ORMEL_PROBE_PAGE_SCRIPT")) {
            builder.add_extension(std::make_unique<page_script_extension>(script));
        }
        builder.intercept_dispatch([probe, seam, built_app](bridge::dispatcher shell_dispatch) -> bridge::dispatcher {
            return [probe, seam, built_app, shell_dispatch](bridge::invoke_request request,
                                                            bridge::invoke_responder respond) {
                if (probe->serve(request, respond)) return;
                if (seam) {
                    seam_dispatch(**built_app, request, std::move(respond));
                } else {
                    shell_dispatch(std::move(request), std::move(respond));
                }
            };
        });
        if (!zoom_hotkeys) return;
        builder.set_setup([start = *start](shell::app& app) -> std::expected<void, support::error> {
            auto made = app.create_webview_window({.label = "main",
                                                   .title = "Ormel Coaching",
                                                   .inner_size = {900, 600},
                                                   .min_inner_size = {},
                                                   .resizable = true,
                                                   .centered = true,
                                                   .focused = true},
                                                  {.label = "main",
                                                   .url = std::string(start.href()),
                                                   .scripts = {},
                                                   .on_navigation = {},
                                                   .on_new_window = {},
                                                   .on_media_request = {},
                                                   .on_notification_request = {},
                                                   .on_channel_message = {},
                                                   .on_document_started = {},
                                                   .on_process_ended = {},
                                                   .on_load_failed = {},
                                                   .on_network_changed = {},
                                                   .on_user_navigation = {},
                                                   .on_history_button = {},
                                                   .on_drag = {}},
                                                  {.https_scheme = false, .zoom_hotkeys = true});
            if (!made) return std::unexpected(made.error());
            return {};
        });
    };
    adjust.built = [built_app](shell::app& app) { *built_app = &app; };
    auto status = program::start(host, *start, adjust);
    if (!status) fail(status.error().description);
    return *status;
}
