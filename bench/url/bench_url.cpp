// How fast the URL parser is on one core, and that its time grows linearly with the input.
//
//   bench-url [Google Benchmark options]     URLs (or bytes) per second of each kind of input
//   bench-url --repeat <kind> <count>         parses one kind of input <count> times and nothing
//                                             else, for an instruction counter such as callgrind:
//                                             the difference between two counts over the
//                                             difference in URLs (or bytes) is the cost of one.
//   kinds: wpt, app, plain-1k, plain-1m, mixed-1k, mixed-1m

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstring>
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
const std::vector<wpt_input>& wpt_inputs() {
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

void bm_wpt_inputs(benchmark::State& state) {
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

void bm_app_addresses(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& address : app_addresses) {
            auto parsed = url::parse(address);
            benchmark::DoNotOptimize(parsed);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(app_addresses.size()));
}
BENCHMARK(bm_app_addresses);

// An address of `length` bytes whose path repeats `unit`.
std::string long_path_address(std::size_t length, std::string_view unit) {
    std::string address = "https://app.ormelcoaching.com/";
    while (address.size() < length) address += unit;
    address.resize(length);
    return address;
}

// Segments with a space to encode and a dot segment in each, so the path state does all its
// kinds of work.
constexpr std::string_view mixed_unit = "seg ment/./abc/";
// Ordinary segments that an already-normal address carries, with nothing to encode or remove.
constexpr std::string_view plain_unit = "segment/abc-12/";

// A 1 KiB and a 1 MiB address whose path repeats `unit`.
void bm_path_length(benchmark::State& state, std::string_view unit) {
    const auto address = long_path_address(static_cast<std::size_t>(state.range(0)), unit);
    for (auto _ : state) {
        auto parsed = url::parse(address);
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(address.size()));
}
BENCHMARK_CAPTURE(bm_path_length, mixed, mixed_unit)->Arg(1 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(bm_path_length, plain, plain_unit)->Arg(1 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

// Parses one kind of input `count` times; returns how many parses failed, so that nothing is
// optimised away and a kind that stops parsing shows.
int repeat(std::string_view kind, long count, std::size_t& per_round) {
    std::vector<std::string> alone;
    const std::vector<wpt_input>* with_bases = nullptr;
    if (kind == "wpt") {
        with_bases = &wpt_inputs();
        if (with_bases->empty()) {
            std::fprintf(stderr, "urltestdata.json not found under %s\n", ORMEL_TESTDATA_DIR);
            return -1;
        }
    } else if (kind == "app") {
        alone = app_addresses;
    } else if (kind == "plain-1k" || kind == "plain-1m") {
        alone.push_back(long_path_address(kind == "plain-1k" ? 1 << 10 : 1 << 20, plain_unit));
    } else if (kind == "mixed-1k" || kind == "mixed-1m") {
        alone.push_back(long_path_address(kind == "mixed-1k" ? 1 << 10 : 1 << 20, mixed_unit));
    } else {
        std::fprintf(stderr, "unknown kind: %.*s\n", static_cast<int>(kind.size()), kind.data());
        return -1;
    }
    per_round = with_bases != nullptr ? with_bases->size() : alone.size();
    int failures = 0;
    for (long round = 0; round < count; ++round) {
        if (with_bases != nullptr) {
            for (const auto& item : *with_bases) {
                auto parsed = url::parse(item.input, item.base ? &*item.base : nullptr);
                benchmark::DoNotOptimize(parsed);
                failures += parsed ? 0 : 1;
            }
        } else {
            for (const auto& address : alone) {
                auto parsed = url::parse(address);
                benchmark::DoNotOptimize(parsed);
                failures += parsed ? 0 : 1;
            }
        }
    }
    return failures;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--repeat") == 0) {
        long count = 0;
        const std::string_view text = argc == 4 ? argv[3] : "";
        if (argc != 4 || std::from_chars(text.data(), text.data() + text.size(), count).ec != std::errc{}) {
            std::fprintf(stderr, "usage: %s --repeat <kind> <count>\n", argv[0]);
            return 2;
        }
        std::size_t per_round = 0;
        const int failures = repeat(argv[2], count, per_round);
        if (failures < 0) return 2;
        std::printf("%zu parses per round, %d failed\n", per_round, failures);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
