#pragma once
// Names for the rows of parameterised tests, so that every row of a table shows up under its
// own name in gtest and in CTest.

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace ormel::test_support {

/// A name generator for INSTANTIATE_TEST_SUITE_P: the row's own `name` member, as written.
/// Works for any row type whose `name` converts to a std::string.
struct row_name_generator {
    template <typename row>
    [[nodiscard]] std::string operator()(const testing::TestParamInfo<row>& info) const {
        return std::string(info.param.name);
    }
};

inline constexpr row_name_generator row_name{};

/// Table rows print as their names in failure messages. A test brings it into the namespace of
/// its rows (`using test_support::PrintTo;`), where gtest looks for it.
template <class row>
    requires requires(const row& r) { r.name; }
void PrintTo(const row& r, std::ostream* out) {
    *out << r.name;
}

/// A row name made from outside data, which may hold any character: `head`, then `_` and the
/// letters and digits of `text`, each run of other characters one `_`, none at either end, at
/// most `most` characters taken from `text`. Just `head` when `text` gives nothing.
[[nodiscard]] inline std::string row_name_from(std::string head, std::string_view text, std::size_t most) {
    std::string tail;
    for (const char c : text) {
        if (tail.size() >= most) break;
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (keep) {
            tail.push_back(c);
        } else if (!tail.empty() && tail.back() != '_') {
            tail.push_back('_');
        }
    }
    while (!tail.empty() && tail.back() == '_') tail.pop_back();
    if (tail.empty()) return head;
    return std::move(head) + "_" + tail;
}

}  // namespace ormel::test_support
