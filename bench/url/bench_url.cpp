// How fast the URL parser is on one core, and that its time grows linearly with the input.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "url/url.h"

namespace {

using ormel::url::url;

struct wpt_input {
    std::string input;
    std::optional<url> base;
};

// Every input of urltestdata.json with its base parsed once up front, so that the loop
// measures the input parse alone. Cases whose base does not parse are left out.
const std::vector<wpt_input>& wpt_inputs()
{
    static const auto inputs = [] {
        std::vector<wpt_input> out;
        std::ifstream stream(std::filesystem::path(ORMEL_TESTDATA_DIR) / "wpt" / "url" / "urltestdata.json");
        const auto document = nlohmann::json::parse(stream, nullptr, false);
        if (!document.is_array()) return out;
        for (const auto& entry : document) {
            if (!entry.is_object()) continue;
            wpt_input item{entry.value("input", ""), std::nullopt};
            if (entry.contains("base") && entry["base"].is_string()) {
                auto base = url::parse(entry["base"].get<std::string>());
                if (!base) continue;
                item.base = std::move(*base);
            }
            out.push_back(std::move(item));
        }
        return out;
    }();
    return inputs;
}

void bm_wpt_inputs(benchmark::State& state)
{
    const auto& inputs = wpt_inputs();
    if (inputs.empty()) {
        state.SkipWithError("urltestdata.json not found under " ORMEL_TESTDATA_DIR);
        return;
    }
    for (auto _ : state) {
        for (const auto& item : inputs) {
            auto parsed = url::parse(item.input, item.base ? &*item.base : nullptr);
            benchmark::DoNotOptimize(parsed);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(inputs.size()));
}
BENCHMARK(bm_wpt_inputs);

// What the program parses in a session: the start address, in-app navigations, outside links
// and the shell's own schemes.
const std::vector<std::string> app_addresses{
    "https://app.ormelcoaching.com/",
    "https://app.ormelcoaching.com/dashboard",
    "https://app.ormelcoaching.com/clients/4821/sessions?view=week&date=2026-03-02",
    "https://app.ormelcoaching.com/programs/strength-base/week/3#day-2",
    "https://app.ormelcoaching.com/login?next=%2Fclients%2F4821",
    "https://app.ormelcoaching.com/assets/app.3f9c2d1e.js",
    "https://app.ormelcoaching.com/api/v1/messages?since=1767225600&limit=50",
    "https://APP.OrmelCoaching.com:443/Settings/Profile",
    "http://127.0.0.1:8080/",
    "https://cdn.example.net/fonts/inter-var.woff2",
    "https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=42s",
    "https://docs.google.com/document/d/1AbCdEfGhIjKlMnOpQrStUvWxYz/edit#heading=h.x1",
    "mailto:coach@ormelcoaching.com?subject=Question%20about%20my%20plan",
    "tel:+33123456789",
    "about:blank",
    "shell://localhost/index.html",
    "ipc://localhost/plugin%3Aopener%7Copen_url",
    "https://münchen-fitness.de/kurse",
};

void bm_app_addresses(benchmark::State& state)
{
    for (auto _ : state) {
        for (const auto& address : app_addresses) {
            auto parsed = url::parse(address);
            benchmark::DoNotOptimize(parsed);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(app_addresses.size()));
}
BENCHMARK(bm_app_addresses);

// An address whose path has `length` bytes of ordinary segments, with a space to encode and a
// dot segment in each, so the path state does all its kinds of work.
std::string long_path_address(std::size_t length)
{
    std::string address = "https://app.ormelcoaching.com/";
    constexpr std::string_view unit = "seg ment/./abc/";
    while (address.size() < length) address += unit;
    address.resize(length);
    return address;
}

void bm_path_length(benchmark::State& state)
{
    const auto address = long_path_address(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto parsed = url::parse(address);
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(address.size()));
}
BENCHMARK(bm_path_length)->Arg(1 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
