#pragma once
// Small helpers shared by the build-time generators: reading a whole file and writing byte
// arrays into a C++ source.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ormel::tools {

/// Reads the whole file at `path`, or says why it could not.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> read_file(const std::string& path);

/// `bytes` as the initializer list of a byte array: "0x1b,0x80,..." wrapped every 16 values.
[[nodiscard]] std::string byte_list(std::span<const std::uint8_t> bytes);

/// `text` as a C++ string literal with every byte outside printable ASCII escaped.
[[nodiscard]] std::string string_literal(std::string_view text);

/// Writes `contents` to `path` through a temporary file renamed into place, so that a failed
/// run never leaves a half-written source for the next build to compile.
[[nodiscard]] std::expected<void, std::string> write_file_atomically(const std::string& path,
                                                                     std::string_view contents);

}  // namespace ormel::tools
