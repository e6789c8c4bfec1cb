#pragma once
// Capability tables written in tests: entries by context, labels and scope id.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "manifest/permission_authority.h"

namespace ormel::test_support {

/// An entry for the shell's own pages.
[[nodiscard]] inline manifest::resolved_entry local_entry(std::vector<std::string> windows,
                                                          std::vector<std::string> webviews = {},
                                                          std::optional<std::uint64_t> scope_id = std::nullopt) {
    return {manifest::local_context{}, std::move(windows), std::move(webviews), scope_id};
}

/// An entry for pages whose address matches `pattern`; a pattern that does not compile fails the
/// calling test and gives a Local entry, which no remote caller matches.
[[nodiscard]] inline manifest::resolved_entry remote_entry(std::string pattern, std::vector<std::string> windows,
                                                           std::vector<std::string> webviews = {},
                                                           std::optional<std::uint64_t> scope_id = std::nullopt) {
    auto context = manifest::remote_context::compile(pattern);
    EXPECT_TRUE(context.has_value()) << "the pattern " << pattern << " does not compile";
    if (!context) return local_entry(std::move(windows), std::move(webviews), scope_id);
    return {*std::move(context), std::move(windows), std::move(webviews), scope_id};
}

using entry_map = std::map<std::string, std::vector<manifest::resolved_entry>, std::less<>>;

/// Tables with the given allowed and denied entries, and nothing else.
[[nodiscard]] inline manifest::resolved_tables tables(entry_map allowed, entry_map denied = {}) {
    manifest::resolved_tables t;
    t.allowed_commands = std::move(allowed);
    t.denied_commands = std::move(denied);
    return t;
}

}  // namespace ormel::test_support
