/*
 * Reduces a page's address to the host and port of a connection attempt, or to nothing when no
 * server can be asked.
 */
#include "recovery/server_probe.h"

#include "url/url.h"

namespace ormel::recovery {

std::optional<probe_target> probe_target_for(load_failure cause, std::string_view address) {
    if (cause == load_failure::certificate) return std::nullopt;
    const auto parsed = url::url::parse(address);
    if (!parsed || !parsed->has_host() || (parsed->scheme() != "http" && parsed->scheme() != "https")) {
        return std::nullopt;
    }
    const url::url_record& record = parsed->record();
    // A port written in the address wins over the scheme's default.
    const auto port = record.port ? record.port : url::default_port(record.scheme);
    if (!port) return std::nullopt;
    std::string host = record.host->serialized;
    // Drops the enclosing brackets: `[::1]` has five characters, so three are kept from index 1,
    // giving `::1`.
    if (record.host->kind == url::host_kind::ipv6) host = host.substr(1, host.size() - 2);
    if (host.empty()) return std::nullopt;
    return probe_target{std::move(host), *port};
}

}  // namespace ormel::recovery
