#pragma once
// A call's JSON arguments as the transports hand them on: checked text in a padded buffer.

#include <nlohmann/json.hpp>

#include "bridge/invoke.h"
#include "bridge/json_validation.h"

namespace ormel::test_support {

[[nodiscard]] inline bridge::invoke_body json_body(const nlohmann::json& value) {
    return bridge::json_payload{bridge::padded_copy(value.dump())};
}

}  // namespace ormel::test_support
