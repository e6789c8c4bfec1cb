#pragma once
// Names for the rows of parameterised tests, so that every row of a table shows up under its
// own name in gtest and in CTest.

#include <gtest/gtest.h>

#include <string>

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

}  // namespace ormel::test_support
