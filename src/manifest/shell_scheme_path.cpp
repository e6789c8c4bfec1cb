/*
 * Turns a `shell` address into a requested path, and a requested path into the four keys to try
 * for it. Both steps work on the text alone and consult no asset table.
 */
#include "manifest/shell_scheme_path.h"

#include "url/url.h"
#include "url/utf8.h"

namespace ormel::manifest {
namespace {

std::string as_asset_key(std::string candidate) {
    if (!candidate.starts_with('/')) {
        candidate.insert(candidate.begin(), '/');
    }
    return candidate;
}

}  // namespace

std::string derive_requested_path(std::string_view address) {
    // Cut before percent-decoding, so an encoded "%3F" or "%23" stays part of the path.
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
    std::string decoded = url::utf8_decode_lossy(url::percent_decode(path));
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
