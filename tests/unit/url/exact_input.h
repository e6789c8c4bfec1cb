#pragma once
// Test inputs live in a heap buffer of exactly their size, so that a parser reading one byte
// past the end is caught by AddressSanitizer instead of finding a terminating NUL.

#include <cstring>
#include <memory>
#include <string_view>

namespace ormel::url::testing {

class exact_input {
public:
    explicit exact_input(std::string_view text) : m_size(text.size()), m_bytes(std::make_unique<char[]>(text.size())) {
        if (!text.empty()) std::memcpy(m_bytes.get(), text.data(), text.size());
    }
    [[nodiscard]] std::string_view view() const { return {m_bytes.get(), m_size}; }

private:
    std::size_t m_size;
    std::unique_ptr<char[]> m_bytes;
};

}  // namespace ormel::url::testing
