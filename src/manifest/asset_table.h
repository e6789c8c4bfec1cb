#pragma once
// The embedded asset table: the files of the frontend folder, Brotli-compressed at build time
// and decompressed again on every request.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.h"

namespace ormel::manifest {

/// One embedded file: its asset key (a path beginning with "/") and its compressed bytes.
struct asset_entry {
    std::string_view key;
    std::span<const std::uint8_t> compressed;
};

/// A content-security hash that a page's policy would list for a script or a style.
struct csp_hash {
    enum class kind { script, style };
    kind type = kind::script;
    std::string_view value;
};

/// Why an asset could not be read.
struct asset_error {
    enum class kind { not_found, corrupt };
    kind type = kind::not_found;
    std::string message;
};

/// The entries compiled into the program, sorted by the bytes of their keys.
[[nodiscard]] std::span<const asset_entry> embedded_asset_entries();

/// Decompresses a whole Brotli stream, reading it in blocks of 4,096 bytes into a buffer whose
/// first capacity is the compressed size. Truncated or invalid data is an error, never a
/// partial result.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, support::error> brotli_decompress(
    std::span<const std::uint8_t> compressed);

/// A read-only table of assets. Lookups compare keys byte for byte; nothing is cached, so every
/// get decompresses its entry again. Safe to use from any number of threads at once.
class asset_table {
public:
    /// The program's own table.
    asset_table() : asset_table(embedded_asset_entries()) {}

    /// A table over `entries` (views that must outlive the table). When a key occurs twice, the
    /// first entry is kept.
    explicit asset_table(std::span<const asset_entry> entries);

    /// The entry stored under exactly `key`, or null.
    [[nodiscard]] const asset_entry* find(std::string_view key) const;

    /// The decompressed bytes of `key` in a new buffer.
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, asset_error> get(std::string_view key) const;

    /// Every entry, in byte order of the keys.
    [[nodiscard]] std::span<const asset_entry> entries() const { return m_entries; }

    /// The content-security hashes that apply to the page `key`: none in this program, which
    /// configures no content security policy.
    [[nodiscard]] std::span<const csp_hash> csp_hashes(std::string_view key) const;

private:
    std::vector<asset_entry> m_entries;
};

}  // namespace ormel::manifest
