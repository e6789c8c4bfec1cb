#include "bridge/invoke_key_check.h"

#include <cstddef>

namespace ormel::bridge {

bool invoke_key_matches(std::string_view received, std::string_view expected) {
    // Every byte of the expected key is visited whatever the received text holds; a shorter
    // received text is read as if padded, and the length difference joins the verdict at the end.
    unsigned difference = received.size() == expected.size() ? 0U : 1U;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const unsigned char got = i < received.size() ? static_cast<unsigned char>(received[i]) : 0;
        difference |= static_cast<unsigned>(got ^ static_cast<unsigned char>(expected[i]));
    }
    return difference == 0;
}

std::string_view key_mismatch_line() { return "the invoke key of a call did not match"; }

}  // namespace ormel::bridge
