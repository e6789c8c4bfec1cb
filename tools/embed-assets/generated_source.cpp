/*
 * Turns bytes and text into fragments of C++ source and carries whole files to and from disk. The
 * file functions hand back a message through std::expected when a step they check fails, so
 * callers branch on the result. The vector from read_file can go straight to byte_list as a span,
 * and the text from byte_list and string_literal can become part of what write_file_atomically
 * stores. No state is shared, so the functions can be called in any order.
 */
#include "generated_source.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace ormel::tools {

std::expected<std::vector<std::uint8_t>, std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::unexpected("cannot open " + path + ": " + std::strerror(errno));
    }
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return std::unexpected("cannot read " + path);
    }
    return bytes;
}

std::string byte_list(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 5 + bytes.size() / 16 * 5);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Indexes 0, 16, 32 and so on start a new line, so a non-empty list begins with a newline;
        // empty input yields only the final one.
        out += (i % 16 == 0) ? "\n    " : " ";
        out += "0x";
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0f];
        out += ',';
    }
    out += '\n';
    return out;
}

std::string string_literal(std::string_view text) {
    static constexpr char digits[] = "01234567";
    std::string out = "\"";
    for (const char c : text) {
        // Going through unsigned char keeps bytes from 0x80 up positive where char is signed, so
        // the range test and the shifts work.
        const auto byte = static_cast<unsigned char>(c);
        // A question mark is escaped too, because two in a row could start a trigraph.
        if (byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\' && c != '?') {
            out += c;
        } else {
            // Three octal digits always end an escape, unlike \x, which would swallow a
            // following hexadecimal letter.
            out += '\\';
            // A newline, 0x0a, becomes \012, and 0xff becomes \377.
            out += digits[(byte >> 6) & 7];
            out += digits[(byte >> 3) & 7];
            out += digits[byte & 7];
        }
    }
    out += '"';
    return out;
}

std::expected<void, std::string> write_file_atomically(const std::string& path, std::string_view contents) {
    // The temporary sits beside the target, so the rename stays within one directory.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            return std::unexpected("cannot create " + temporary + ": " + std::strerror(errno));
        }
        out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
        // Closing flushes what is still buffered, so a late write failure shows in the check
        // below.
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            return std::unexpected("cannot write " + temporary);
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        // The reason is copied before the cleanup, since std::remove can change errno.
        const std::string reason = std::strerror(errno);
        std::remove(temporary.c_str());
        return std::unexpected("cannot rename " + temporary + " to " + path + ": " + reason);
    }
    return {};
}

}  // namespace ormel::tools
