// Runs every case of the web-platform-tests URL data as its own named test:
// urltestdata.json (parsing, with and without a base), toascii.json and IdnaTestV2.json (host
// to ASCII through the URL parser) and the UTF-8 side of percent-encoding.json.
//
// Cases that still fail are listed in known_failures.txt beside this file, with the reason;
// they are reported as skipped, and one that starts passing fails until it is taken off the
// list. A run of the whole binary ends with one "<file>: <passed>/<total> passed" line per file.

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "row_name.h"
#include "url/url.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using ormel::test_support::row_name;
using ormel::url::url;

const fs::path data_dir = fs::path(ORMEL_TESTDATA_DIR) / "wpt" / "url";

struct conformance_case {
    std::string file;
    std::size_t index = 0;  // position among the file's cases, comments not counted
    const json* entry = nullptr;
    std::string name;

    [[nodiscard]] const json& data() const { return *entry; }
};

// The parsed data files live for the whole run; cases point into them. Kept out of static
// destruction on purpose: each test process would otherwise spend more time freeing the
// documents than running its case.
std::deque<json>& documents() {
    static auto* store = new std::deque<json>();
    return *store;
}

// How gtest shows a case in its messages: where it comes from and its input.
void PrintTo(const conformance_case& c, std::ostream* os) {
    *os << c.file << ":" << c.index << " "
        << c.data().value("input", json()).dump(-1, ' ', true, json::error_handler_t::replace);
}

// "c<index>", then up to 40 characters of the input that a test name can hold.
std::string case_name(std::size_t index, std::string_view input) {
    char number[16];
    std::snprintf(number, sizeof number, "c%04zu", index);
    return ormel::test_support::row_name_from(number, input, 40);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code unit of a "\uXXXX" escape at `at`, or -1.
long escaped_unit(const std::string& text, std::size_t at) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
    long unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const int d = hex_digit(text[i]);
        if (d < 0) return -1;
        unit = unit * 16 + d;
    }
    return unit;
}

// Some inputs hold lone UTF-16 surrogates, which a UTF-8 string cannot carry: the page's
// conversion to UTF-8 gives U+FFFD for each, and so does this.
std::string replace_lone_surrogates(std::string text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '\\') continue;
        if (text[i + 1] != 'u') {
            ++i;  // an escaped character, possibly a backslash
            continue;
        }
        const long unit = escaped_unit(text, i);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const long low = escaped_unit(text, i + 6);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                i += 11;
                continue;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) text.replace(i + 2, 4, "FFFD");
        i += 5;
    }
    return text;
}

// The cases of one data file, or one placeholder case when the file cannot be read.
std::vector<conformance_case> load(const std::string& file) {
    std::ifstream stream(data_dir / file);
    const bool opened = stream.is_open();
    std::ostringstream buffer;
    if (opened) buffer << stream.rdbuf();
    const std::string text = std::move(buffer).str();
    auto& document = documents().emplace_back(opened ? json::parse(replace_lone_surrogates(text), nullptr, false)
                                                     : json(json::value_t::discarded));
    if (document.is_discarded() || !document.is_array()) {
        document = json{{"missing", (data_dir / file).string()}};
        return {conformance_case{file, 0, &document, "data_missing"}};
    }
    std::vector<conformance_case> cases;
    for (const auto& entry : document) {
        if (!entry.is_object()) continue;
        const std::size_t index = cases.size();
        cases.push_back(conformance_case{file, index, &entry, case_name(index, entry.value("input", ""))});
    }
    return cases;
}

// "<file>:<index>" -> reason, from known_failures.txt.
const std::map<std::string, std::string>& known_failures() {
    static const auto table = [] {
        std::map<std::string, std::string> entries;
        std::ifstream stream(ORMEL_URL_KNOWN_FAILURES);
        std::string line;
        while (std::getline(stream, line)) {
            if (line.empty() || line.front() == '#') continue;
            const auto first = line.find(':');
            const auto second = first == std::string::npos ? first : line.find(':', first + 1);
            if (second == std::string::npos) continue;
            auto reason = line.substr(second + 1);
            reason.erase(0, reason.find_first_not_of(' '));
            entries.emplace(line.substr(0, second), reason);
        }
        return entries;
    }();
    return table;
}

// Per-file tally, printed when a run covered every case of a file.
struct tally {
    std::size_t total = 0;
    std::size_t run = 0;
    std::size_t passed = 0;
};
std::map<std::string, tally>& tallies() {
    static std::map<std::string, tally> table;
    return table;
}

class summary_environment : public ::testing::Environment {
public:
    void TearDown() override {
        for (const auto& [file, t] : tallies()) {
            if (t.run == t.total && t.total > 0) std::printf("%s: %zu/%zu passed\n", file.c_str(), t.passed, t.total);
        }
        std::fflush(stdout);
    }
};
[[maybe_unused]] auto* const summary = ::testing::AddGlobalTestEnvironment(new summary_environment);

std::vector<conformance_case> load_counted(const std::string& file) {
    auto cases = load(file);
    tallies()[file].total = cases.size();
    return cases;
}

using problems = std::vector<std::string>;

// Reports the case's problems: as failures, or as a skip when the case is a known failure.
void settle(const conformance_case& c, const problems& found) {
    auto& t = tallies()[c.file];
    ++t.run;
    if (found.empty()) ++t.passed;
    const auto known = known_failures().find(c.file + ":" + std::to_string(c.index));
    if (known != known_failures().end()) {
        if (found.empty()) {
            ADD_FAILURE() << "listed in known_failures.txt but passes now: take " << known->first << " off the list";
            return;
        }
        std::string detail;
        for (const auto& p : found) detail += "\n  " + p;
        GTEST_SKIP() << "known failure: " << known->second << detail;
    }
    for (const auto& p : found) ADD_FAILURE() << p;
}

void expect_equal(problems& found, std::string_view what, std::string_view actual, std::string_view expected) {
    if (actual != expected) {
        found.push_back(std::string(what) + ": got \"" + std::string(actual) + "\", expected \"" +
                        std::string(expected) + "\"");
    }
}

bool skip_if_missing(const conformance_case& c) { return c.data().contains("missing"); }

// --- urltestdata.json ------------------------------------------------------------------------

class url_test_data : public ::testing::TestWithParam<conformance_case> {};

problems check_url_case(const json& data) {
    problems found;
    const std::string input = data.at("input");
    const bool has_base = data.contains("base") && data.at("base").is_string();
    const auto parsed = has_base ? url::parse(input, data.at("base").get<std::string>()) : url::parse(input);

    if (data.value("failure", false)) {
        if (parsed) found.push_back("parsed as \"" + std::string(parsed->href()) + "\", expected failure");
        // An input that fails on its own must also fail as the base of another URL.
        if (!has_base && url::parse("about:blank", input)) found.push_back("works as a base of about:blank");
        return found;
    }
    if (!parsed) {
        found.push_back("failed (" + parsed.error().reason + "), expected \"" + data.value("href", "") + "\"");
        return found;
    }
    expect_equal(found, "href", parsed->href(), data.at("href").get<std::string>());
    expect_equal(found, "protocol", parsed->protocol(), data.at("protocol").get<std::string>());
    expect_equal(found, "username", parsed->username(), data.at("username").get<std::string>());
    expect_equal(found, "password", parsed->password(), data.at("password").get<std::string>());
    expect_equal(found, "host", parsed->host(), data.at("host").get<std::string>());
    expect_equal(found, "hostname", parsed->hostname(), data.at("hostname").get<std::string>());
    expect_equal(found, "port", parsed->port(), data.at("port").get<std::string>());
    expect_equal(found, "pathname", parsed->pathname(), data.at("pathname").get<std::string>());
    expect_equal(found, "search", parsed->search(), data.at("search").get<std::string>());
    expect_equal(found, "hash", parsed->hash(), data.at("hash").get<std::string>());
    if (data.contains("origin")) expect_equal(found, "origin", parsed->origin(), data.at("origin").get<std::string>());
    if (data.contains("searchParams")) {
        const auto& query = parsed->record().query;
        const auto params =
            ormel::url::serialize_form_urlencoded(ormel::url::parse_form_urlencoded(query.value_or("")));
        expect_equal(found, "searchParams", params, data.at("searchParams").get<std::string>());
    }
    return found;
}

TEST_P(url_test_data, parses_as_expected) {
    const auto& c = GetParam();
    if (skip_if_missing(c)) GTEST_SKIP() << "conformance data not found: " << c.data().at("missing");
    settle(c, check_url_case(c.data()));
}

INSTANTIATE_TEST_SUITE_P(wpt, url_test_data, ::testing::ValuesIn(load_counted("urltestdata.json")), row_name);

// --- toascii.json and IdnaTestV2.json --------------------------------------------------------

// The host of "https://<input>/x", as a page would see it.
problems check_to_ascii_case(const json& data) {
    problems found;
    const std::string input = data.at("input");
    const auto parsed = url::parse("https://" + input + "/x");
    if (data.at("output").is_null()) {
        if (parsed) found.push_back("host \"" + parsed->host() + "\", expected failure");
        return found;
    }
    const std::string expected = data.at("output");
    if (!parsed) {
        found.push_back("failed (" + parsed.error().reason + "), expected host \"" + expected + "\"");
        return found;
    }
    expect_equal(found, "host", parsed->host(), expected);
    expect_equal(found, "hostname", parsed->hostname(), expected);
    expect_equal(found, "pathname", parsed->pathname(), "/x");
    return found;
}

class to_ascii : public ::testing::TestWithParam<conformance_case> {};

TEST_P(to_ascii, host_as_expected) {
    const auto& c = GetParam();
    if (skip_if_missing(c)) GTEST_SKIP() << "conformance data not found: " << c.data().at("missing");
    settle(c, check_to_ascii_case(c.data()));
}

INSTANTIATE_TEST_SUITE_P(wpt, to_ascii, ::testing::ValuesIn(load_counted("toascii.json")), row_name);

class idna_test_v2 : public ::testing::TestWithParam<conformance_case> {};

TEST_P(idna_test_v2, host_as_expected) {
    const auto& c = GetParam();
    if (skip_if_missing(c)) GTEST_SKIP() << "conformance data not found: " << c.data().at("missing");
    settle(c, check_to_ascii_case(c.data()));
}

INSTANTIATE_TEST_SUITE_P(wpt, idna_test_v2, ::testing::ValuesIn(load_counted("IdnaTestV2.json")), row_name);

// --- percent-encoding.json -------------------------------------------------------------------

class percent_encoding : public ::testing::TestWithParam<conformance_case> {};

// A query and a fragment both carry the input; a UTF-8 page encodes both the same way.
problems check_percent_encoding_case(const json& data) {
    problems found;
    const std::string input = data.at("input");
    const auto& outputs = data.at("output");
    if (!outputs.contains("utf-8")) return found;
    const std::string expected = outputs.at("utf-8");
    const auto parsed = url::parse("https://doesnotmatter.invalid/?" + input + "#" + input);
    if (!parsed) {
        found.push_back("failed (" + parsed.error().reason + ")");
        return found;
    }
    expect_equal(found, "search", parsed->search(), "?" + expected);
    expect_equal(found, "hash", parsed->hash(), "#" + expected);
    return found;
}

std::vector<conformance_case> load_utf8_percent_cases() {
    std::vector<conformance_case> cases;
    for (auto& c : load("percent-encoding.json")) {
        if (skip_if_missing(c) || c.data().at("output").contains("utf-8")) cases.push_back(std::move(c));
    }
    tallies()["percent-encoding.json"].total = cases.size();
    return cases;
}

TEST_P(percent_encoding, utf8_query_and_fragment) {
    const auto& c = GetParam();
    if (skip_if_missing(c)) GTEST_SKIP() << "conformance data not found: " << c.data().at("missing");
    settle(c, check_percent_encoding_case(c.data()));
}

INSTANTIATE_TEST_SUITE_P(wpt, percent_encoding, ::testing::ValuesIn(load_utf8_percent_cases()), row_name);

}  // namespace
