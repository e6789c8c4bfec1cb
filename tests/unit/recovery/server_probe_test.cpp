// Which server the window asks while its offline page waits, and when an answer leads to a load.

#include "recovery/server_probe.h"

#include <gtest/gtest.h>

#include <optional>

#include "row_name.h"

namespace {

using ormel::recovery::load_failure;
using ormel::recovery::probe_target;
using ormel::test_support::row_name;
namespace recovery = ormel::recovery;

// An expected nullopt means that no server is to be asked for this cause and address.
struct target_case {
    const char* name;
    load_failure cause;
    const char* address;
    std::optional<probe_target> expected;
};

using ormel::test_support::PrintTo;

class probe_targets : public testing::TestWithParam<target_case> {};

TEST_P(probe_targets, are_the_addresss_host_and_port) {
    EXPECT_EQ(recovery::probe_target_for(GetParam().cause, GetParam().address), GetParam().expected);
}

// A port missing from the address follows from the scheme, 443 for https and 80 for http. The
// brackets of [::1] belong to the URL's syntax and are left off the host, and u:p@ is skipped. A
// certificate problem yields no target even though its address is a good one, since reaching the
// server would not cure it.
INSTANTIATE_TEST_SUITE_P(
    rows, probe_targets,
    testing::Values(
        target_case{"https_default_port", load_failure::no_answer, "https://app.example.test/plan?w=3",
                    probe_target{"app.example.test", 443}},
        target_case{"http_default_port", load_failure::host_not_found, "http://app.example.test/",
                    probe_target{"app.example.test", 80}},
        target_case{"explicit_port", load_failure::no_answer, "http://127.0.0.1:8123/x",
                    probe_target{"127.0.0.1", 8123}},
        target_case{"ipv6_without_brackets", load_failure::no_answer, "https://[::1]:9000/", probe_target{"::1", 9000}},
        target_case{"no_network_asks_too", load_failure::no_network, "https://app.example.test/",
                    probe_target{"app.example.test", 443}},
        target_case{"credentials_are_not_the_host", load_failure::no_answer, "https://u:p@app.example.test/",
                    probe_target{"app.example.test", 443}},
        target_case{"certificate_asks_nothing", load_failure::certificate, "https://app.example.test/", std::nullopt},
        target_case{"not_http", load_failure::no_answer, "ftp://files.example.test/", std::nullopt},
        target_case{"not_an_address", load_failure::no_answer, "no address", std::nullopt}),
    row_name);

// The order of calls matters, because the schedule remembers that an answer has already led to a
// load. Without that memory, a server that accepts connections but fails the page would cause one
// load after another.
TEST(probe_schedule, an_answer_leads_to_one_load_until_the_page_is_asked_for_again) {
    recovery::probe_schedule schedule;
    EXPECT_TRUE(schedule.ask_while_offline(load_failure::no_answer));
    // Refused because of the cause alone, as no answer has been noted yet.
    EXPECT_FALSE(schedule.ask_while_offline(load_failure::certificate));
    schedule.on_answer();
    // The load the answer led to failed: no more asking until a retry of another kind.
    EXPECT_FALSE(schedule.ask_while_offline(load_failure::no_answer));
    // Clears what on_answer noted, so the same question gets yes again.
    schedule.on_retry();
    EXPECT_TRUE(schedule.ask_while_offline(load_failure::no_answer));
}

}  // namespace
