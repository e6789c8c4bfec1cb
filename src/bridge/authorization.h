#pragma once
// Call authorization, as pure decisions: where a page call comes from, which entries of the
// capability tables let it through, how its command key names an extension's command, the
// refusal texts.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "manifest/permission_authority.h"
#include "url/url.h"

namespace ormel::bridge {

/// The address of the program's own pages (its `shell` scheme); a caller with its scheme and host
/// is the program's own.
inline constexpr std::string_view shell_page_address = "shell://localhost/";

/// A call made by one of the program's own pages.
struct local_caller {
    bool operator==(const local_caller&) const = default;
};

/// A call made by any other page, with the address it came from.
struct remote_caller {
    url::url address;
};

/// Where a page call comes from.
using caller_origin = std::variant<local_caller, remote_caller>;

/// Local when `caller` has the scheme and host of `shell_page_address` (two absent hosts are
/// equal), Remote with `caller` otherwise. The program registers no scheme of its own and serves
/// its pages only under that address, so nothing else is Local.
[[nodiscard]] caller_origin classify_caller(const url::url& caller);

/// The labels of the calling web view and of the window that holds it.
struct caller_labels {
    std::string_view window;
    std::string_view webview;
};

/// The entries that let a call through, in table order; absent when the call is refused. Never
/// an empty list.
using access_result = std::optional<std::vector<manifest::resolved_entry>>;

/// Resolves `command_key` for a caller from the authority's tables, which never change once built
/// (so no lock is taken). Absent when a denied entry's context matches the origin
/// (its labels are not consulted); otherwise the allowed entries whose context matches and whose
/// web-view pattern matches the web-view label or window pattern the window label (whole label,
/// case-sensitive glob). A remote context matches by URL Pattern over every component; a match
/// that stops at its work limit counts as a match for a denied entry and as none for an allowed
/// one, so the limit can only ever refuse.
[[nodiscard]] access_result resolve_access(const manifest::permission_authority& authority,
                                           std::string_view command_key, caller_labels labels,
                                           const caller_origin& origin);

/// The extension and command an extension command key names.
struct extension_command {
    std::string_view extension;  ///< after "plugin:", up to the first "|"
    std::string_view command;    ///< after that "|", up to a second "|"; empty without a "|"
};

/// The parts of a key that starts with "plugin:", or nothing for an application command key.
/// The views point into `command_key`.
[[nodiscard]] std::optional<extension_command> split_command_key(std::string_view command_key);

/// The permission refusal of a call, or nothing when the call may go on to its command. Extension
/// commands, and the application's own when it has a permission manifest, are refused without
/// access; the channel fetch never is.
[[nodiscard]] std::optional<std::string> permission_refusal(std::string_view command_key, bool is_extension_command,
                                                            bool has_app_manifest, const access_result& access);

/// "plugin <name> not found": no extension has the name.
[[nodiscard]] std::string missing_extension_text(std::string_view name);
/// "Command <command> not found": the extension, or the application, has no such command.
[[nodiscard]] std::string missing_command_text(std::string_view command);

}  // namespace ormel::bridge
