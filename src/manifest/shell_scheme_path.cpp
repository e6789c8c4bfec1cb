#include "manifest/shell_scheme_path.h"

#include "url/utf8.h"

namespace ormel::manifest {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string as_asset_key(std::string candidate) {
    if (!candidate.starts_with('/')) {
        candidate.insert(candidate.begin(), '/');
    }
    return candidate;
}

}  // namespace

std::string percent_decode_path(std::string_view path) {
    std::string bytes;
    bytes.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '%' && i + 2 < path.size()) {
            const int high = hex_value(path[i + 1]);
            const int low = hex_value(path[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        bytes += path[i];
    }
    return url::utf8_decode_lossy(bytes);
}

std::string derive_requested_path(std::string_view address) {
    if (const auto cut = address.find_first_of("?#"); cut != std::string_view::npos) {
        address = address.substr(0, cut);
    }
    std::string_view path;
    if (address.size() > shell_origin_prefix.size() && address.starts_with(shell_origin_prefix)) {
        path = address.substr(shell_origin_prefix.size());
    }
    if (path.ends_with('/')) {
        path.remove_suffix(1);
    }
    std::string decoded = percent_decode_path(path);
    if (decoded.starts_with('/')) {
        decoded.erase(0, 1);
    }
    if (decoded.empty()) {
        decoded = "index.html";
    }
    return decoded;
}

std::array<std::string, 4> asset_key_candidates(std::string_view requested_path) {
    const std::string path(requested_path);
    return {as_asset_key(path), as_asset_key(path + ".html"), as_asset_key(path + "/index.html"),
            as_asset_key("index.html")};
}

}  // namespace ormel::manifest
