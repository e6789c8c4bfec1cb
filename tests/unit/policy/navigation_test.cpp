/*
 * Tests the navigation policy from the inside out: first the rule that tells internal addresses
 * from outside ones, then the callbacks that act on it, then the wrappers that parse a raw request
 * before a callback is asked. The callbacks reach the shell through a set of functions, which a
 * recording struct supplies, so the tests can read back what was opened, loaded or told without
 * touching a desktop. Verdict and recorded effects are checked together, since a cancelled
 * navigation may or may not also open its address outside.
 */
#include "policy/navigation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "row_name.h"

namespace {

using namespace ormel;
using new_window_answer = host::new_window_decision;
using navigation_verdict = host::navigation_decision;

[[nodiscard]] bool allows(host::navigation_decision decision) { return decision == host::navigation_decision::allow; }

[[nodiscard]] host::navigation_request navigation_to(std::string url, bool is_download = false) {
    host::navigation_request request;
    request.url = std::move(url);
    request.is_download = is_download;
    return request;
}

[[nodiscard]] host::new_window_request new_window_for(std::string url) {
    host::new_window_request request;
    request.url = std::move(url);
    return request;
}
using ormel::test_support::row_name;

// Throws on a bad address, so a typing error in a table fails the test with the text in question
// instead of dereferencing an empty result. Rows that are meant not to parse go to
// judge_navigation() or judge_new_window() as raw text.
[[nodiscard]] url::url parsed(std::string_view text) {
    auto result = url::url::parse(text);
    if (!result) throw std::runtime_error("test address does not parse: " + std::string(text));
    return *result;
}

// ---- is_internal_target -------------------------------------------------------------------

struct internal_case {
    const char* name;
    const char* reference;
    const char* target;
    bool internal;
};

class is_internal_target_table : public testing::TestWithParam<internal_case> {};

// The order of the arguments matters, with the application's address first. With an https
// reference an http target on the same host is outside; with an http reference an https target is
// internal.
TEST_P(is_internal_target_table, decides) {
    const auto& row = GetParam();
    EXPECT_EQ(policy::is_internal_target(parsed(row.reference), parsed(row.target)), row.internal)
        << row.reference << " -> " << row.target;
}

constexpr const char* app = "https://app.example.com/";
constexpr const char* app_http = "http://app.example.com/";

INSTANTIATE_TEST_SUITE_P(
    https_reference, is_internal_target_table,
    testing::Values(internal_case{"about_blank", app, "about:blank", true},
                    internal_case{"about_srcdoc", app, "about:srcdoc", true},
                    internal_case{"shell_page", app, "shell://localhost/index.html", true},
                    internal_case{"shell_other_host", app, "shell://elsewhere/x", true},
                    internal_case{"https_same_host", app, "https://app.example.com/", true},
                    internal_case{"https_same_host_path_query_fragment", app, "https://app.example.com/a/b?c=d#e",
                                  true},
                    internal_case{"https_same_host_other_port", app, "https://app.example.com:8443/x", true},
                    internal_case{"https_same_host_default_port", app, "https://app.example.com:443/", true},
                    internal_case{"https_upper_case_host", app, "https://APP.Example.COM/Path", true},
                    internal_case{"https_upper_case_scheme", app, "HTTPS://app.example.com/", true},
                    internal_case{"https_percent_encoded_host", app, "https://app%2Eexample.com/", true},
                    internal_case{"https_same_host_userinfo", app, "https://user:pw@app.example.com/", true},
                    internal_case{"http_same_host", app, "http://app.example.com/", false},
                    internal_case{"http_same_host_other_port", app, "http://app.example.com:8080/", false},
                    internal_case{"https_sub_domain", app, "https://www.app.example.com/", false},
                    internal_case{"https_parent_domain", app, "https://example.com/", false},
                    internal_case{"https_other_host", app, "https://other.example.org/", false},
                    internal_case{"http_other_host", app, "http://other.example.org/", false},
                    internal_case{"https_host_as_prefix", app, "https://app.example.com.evil.test/", false},
                    internal_case{"https_host_in_userinfo", app, "https://app.example.com@evil.test/", false},
                    internal_case{"https_trailing_dot", app, "https://app.example.com./", false},
                    internal_case{"mailto", app, "mailto:someone@app.example.com", false},
                    internal_case{"tel", app, "tel:+33123456789", false},
                    internal_case{"sms", app, "sms:+33123456789", false},
                    internal_case{"data", app, "data:text/html,<p>hi</p>", false},
                    internal_case{"blob_of_same_origin", app,
                                  "blob:https://app.example.com/0b7e7a52-7b4d-4c36-9d0e-3a3c8d0e2f11", false},
                    internal_case{"file", app, "file:///etc/passwd", false},
                    internal_case{"javascript", app, "javascript:alert(1)", false},
                    internal_case{"wss_same_host", app, "wss://app.example.com/socket", false},
                    internal_case{"ftp_same_host", app, "ftp://app.example.com/", false}),
    row_name);

// An http reference admits both schemes on its host, so a move up to https stays in the window.
// The host still has to match in full.
INSTANTIATE_TEST_SUITE_P(
    http_reference, is_internal_target_table,
    testing::Values(internal_case{"http_same_host", app_http, "http://app.example.com/x", true},
                    internal_case{"https_same_host", app_http, "https://app.example.com/x", true},
                    internal_case{"https_same_host_other_port", app_http, "https://app.example.com:9/", true},
                    internal_case{"http_other_host", app_http, "http://other.example.org/", false},
                    internal_case{"https_sub_domain", app_http, "https://www.app.example.com/", false},
                    internal_case{"about_blank", app_http, "about:blank", true},
                    internal_case{"mailto", app_http, "mailto:a@app.example.com", false}),
    row_name);

// Port, user part, path, query and fragment of the reference play no part. International names are
// compared in their ASCII form: small and capital u umlaut both lead to xn--bcher-kva.example. The
// literals are split after the UTF-8 bytes because a \x escape takes in as many hex digits as
// follow, and the c of `cher` would be one.
INSTANTIATE_TEST_SUITE_P(reference_details_ignored, is_internal_target_table,
                         testing::Values(internal_case{"reference_port", "https://app.example.com:8443/start?x#y",
                                                       "https://app.example.com/", true},
                                         internal_case{"reference_userinfo", "https://me:pw@app.example.com/",
                                                       "https://app.example.com/", true},
                                         internal_case{"reference_upper_case", "https://APP.EXAMPLE.COM/",
                                                       "https://app.example.com/", true},
                                         internal_case{"reference_idn",
                                                       "https://b\xC3\xBC"
                                                       "cher.example/",
                                                       "https://B\xC3\x9C"
                                                       "CHER.example/",
                                                       true},
                                         internal_case{"reference_idn_punycode",
                                                       "https://b\xC3\xBC"
                                                       "cher.example/",
                                                       "https://xn--bcher-kva.example/", true}),
                         row_name);

INSTANTIATE_TEST_SUITE_P(
    ip_hosts, is_internal_target_table,
    testing::Values(internal_case{"ipv4_same", "http://127.0.0.1:8080/", "http://127.0.0.1:9090/x", true},
                    internal_case{"ipv4_https_on_http", "http://127.0.0.1:8080/", "https://127.0.0.1/", true},
                    internal_case{"ipv4_decimal_form", "https://127.0.0.1/", "https://2130706433/", true},
                    internal_case{"ipv4_hex_form", "https://127.0.0.1/", "https://0x7f.0.0.1/", true},
                    internal_case{"ipv4_other", "http://127.0.0.1:8080/", "http://127.0.0.2:8080/", false},
                    internal_case{"ipv4_as_name", "http://127.0.0.1/", "http://localhost/", false},
                    internal_case{"ipv6_same", "http://[::1]:8000/", "http://[::1]:9000/", true},
                    internal_case{"ipv6_long_form", "http://[::1]/", "http://[0:0:0:0:0:0:0:1]/", true},
                    internal_case{"ipv6_https_on_http", "http://[::1]/", "https://[::1]/", true},
                    internal_case{"ipv6_other", "http://[::1]/", "http://[::2]/", false},
                    internal_case{"ipv6_vs_ipv4", "http://[::1]/", "http://127.0.0.1/", false},
                    internal_case{"ipv4_mapped_ipv6", "http://127.0.0.1/", "http://[::ffff:127.0.0.1]/", false}),
    row_name);

// ---- the callbacks ------------------------------------------------------------------------

// Records what the policy asked of the shell.
struct recording_shell {
    // Addresses passed to open_url, including those whose hand-over then fails.
    std::vector<std::string> opened;
    std::vector<std::string> navigated;
    std::vector<std::string> told;
    bool open_fails = false;
    // One answer for the extensions as a whole. It is read at the time of the call, so it may be
    // changed before or after actions().
    bool extensions_allow = true;

    // The functions capture this, so the struct has to outlive the returned actions and stay in
    // place.
    [[nodiscard]] policy::shell_actions actions() {
        return {
            .open_url = [this](std::string_view target) -> std::expected<void, ormel::support::error> {
                // Recorded before the failure is decided, so a failing hand-over still shows that
                // it was tried.
                opened.emplace_back(target);
                if (open_fails) return std::unexpected(ormel::support::error{"no handler"});
                return {};
            },
            .navigate_main_later = [this](std::string target) { navigated.push_back(std::move(target)); },
            .tell_user = [this](std::string_view text) { told.emplace_back(text); },
            .extensions_allow = [this](const url::url&) { return extensions_allow; },
        };
    }
};

struct callback_case {
    const char* name;
    const char* target;
    // Decides both the navigation verdict and whether a new window's address is loaded in main.
    bool internal;
    /// The text handed to the desktop, or "" when nothing is.
    const char* opened;
};

// GoogleTest builds a new fixture for each test and row, so the records start empty.
class navigation_callbacks : public testing::TestWithParam<callback_case> {
protected:
    url::url m_reference = parsed(app);
    recording_shell m_shell;
};

// Internal targets are allowed and open nothing. The others are cancelled, and go to the desktop
// only if the row names a text for it.
TEST_P(navigation_callbacks, on_navigation_allows_internal_and_hands_out_the_rest) {
    const auto& row = GetParam();
    const auto actions = m_shell.actions();
    EXPECT_EQ(allows(policy::on_navigation(m_reference, actions, parsed(row.target))), row.internal);
    // *row.opened is the first character, which is zero for "". Such a row expects an empty list,
    // not a list holding one empty string.
    const std::vector<std::string> expected =
        *row.opened ? std::vector<std::string>{row.opened} : std::vector<std::string>{};
    EXPECT_EQ(m_shell.opened, expected);
    EXPECT_TRUE(m_shell.navigated.empty());
    EXPECT_TRUE(m_shell.told.empty()) << "a hand-over that worked is not told";
}

// With the veto on, an internal target is refused too, and must not then be sent to the desktop
// instead. Outside targets are opened as before, since the extensions have no say in them.
TEST_P(navigation_callbacks, an_extension_veto_keeps_the_window_and_hands_nothing_more_out) {
    const auto& row = GetParam();
    m_shell.extensions_allow = false;
    const auto actions = m_shell.actions();
    EXPECT_FALSE(allows(policy::on_navigation(m_reference, actions, parsed(row.target))));
    const std::vector<std::string> expected =
        *row.opened ? std::vector<std::string>{row.opened} : std::vector<std::string>{};
    EXPECT_EQ(m_shell.opened, expected) << "what goes outside is no extension's to veto";
}

// Internal targets are denied a window as well, and their address goes to the main window instead.
// A row therefore fills either opened or navigated, or neither.
TEST_P(navigation_callbacks, on_new_window_always_denies) {
    const auto& row = GetParam();
    const auto actions = m_shell.actions();
    EXPECT_EQ(policy::on_new_window(m_reference, actions, parsed(row.target)), new_window_answer::deny);
    const std::vector<std::string> expected_open =
        *row.opened ? std::vector<std::string>{row.opened} : std::vector<std::string>{};
    EXPECT_EQ(m_shell.opened, expected_open);
    // The expected text is the serialized form and not the row's own spelling, because that is
    // what the callback passes on.
    const std::vector<std::string> expected_navigation =
        row.internal ? std::vector<std::string>{std::string(parsed(row.target).href())} : std::vector<std::string>{};
    EXPECT_EQ(m_shell.navigated, expected_navigation);
}

// Runs both callbacks against the same shell, so a target that is handed out fails twice and is
// told twice. The verdicts are those of a successful hand-over: a failure does not fall back to
// loading the address in the window.
TEST_P(navigation_callbacks, a_failed_hand_over_changes_nothing) {
    const auto& row = GetParam();
    m_shell.open_fails = true;
    const auto actions = m_shell.actions();
    EXPECT_EQ(allows(policy::on_navigation(m_reference, actions, parsed(row.target))), row.internal);
    EXPECT_EQ(policy::on_new_window(m_reference, actions, parsed(row.target)), new_window_answer::deny);
    // The user hears of each failed hand-over, in the hand-over's own words, and of nothing else.
    const std::vector<std::string> expected_told =
        *row.opened ? std::vector<std::string>{"no handler", "no handler"} : std::vector<std::string>{};
    EXPECT_EQ(m_shell.told, expected_told);
}

INSTANTIATE_TEST_SUITE_P(
    targets, navigation_callbacks,
    testing::Values(callback_case{"same_host", "https://app.example.com/next", true, ""},
                    callback_case{"same_host_other_port", "https://app.example.com:444/", true, ""},
                    callback_case{"about_blank", "about:blank", true, ""},
                    callback_case{"shell_page", "shell://localhost/", true, ""},
                    callback_case{"other_host_serialized", "HTTPS://Other.Example.org:443/a b?q=1#f", false,
                                  "https://other.example.org/a%20b?q=1#f"},
                    callback_case{"http_same_host", "http://app.example.com/", false, "http://app.example.com/"},
                    callback_case{"sub_domain", "https://www.app.example.com/", false, "https://www.app.example.com/"},
                    callback_case{"mailto", "mailto:coach@example.com?subject=Hi", false,
                                  "mailto:coach@example.com?subject=Hi"},
                    callback_case{"tel", "tel:+33123456789", false, "tel:+33123456789"},
                    callback_case{"sms", "sms:+33123456789", false, ""},
                    callback_case{"facetime", "facetime:someone@example.com", false, ""},
                    callback_case{"data", "data:text/plain,hello", false, ""},
                    callback_case{"blob", "blob:https://app.example.com/1234", false, ""},
                    callback_case{"file", "file:///tmp/x.html", false, ""},
                    callback_case{"javascript", "javascript:void(0)", false, ""}),
    row_name);

// ---- what the shell does around the callbacks ---------------------------------------------

struct navigation_request_case {
    const char* name;
    const char* address;
    // A download is cancelled without asking the callback, even at an internal address.
    bool is_download;
    /// Whether the callback is asked; when it is, it allows.
    bool asks_callback;
    navigation_verdict verdict;
};

class navigation_pre_handling : public testing::TestWithParam<navigation_request_case> {};

// The callback here says yes to whatever it sees, so a cancel in the table can only come from
// judge_navigation() itself. The number of calls confirms that the refusal came first.
TEST_P(navigation_pre_handling, asks_the_callback_only_with_a_parsed_address) {
    const auto& row = GetParam();
    std::vector<std::string> asked;
    const auto verdict =
        policy::judge_navigation(navigation_to(row.address, row.is_download), [&](const url::url& target) {
            asked.emplace_back(target.href());
            return host::navigation_decision::allow;
        });
    EXPECT_EQ(verdict, row.verdict);
    EXPECT_EQ(asked.size(), row.asks_callback ? 1U : 0U);
}

INSTANTIATE_TEST_SUITE_P(
    requests, navigation_pre_handling,
    testing::Values(
        navigation_request_case{"plain", "https://app.example.com/", false, true, navigation_verdict::allow},
        navigation_request_case{"download_internal", "https://app.example.com/f.zip", true, false,
                                navigation_verdict::cancel},
        navigation_request_case{"download_elsewhere", "https://other.example/f.zip", true, false,
                                navigation_verdict::cancel},
        navigation_request_case{"no_address", "", false, false, navigation_verdict::cancel},
        navigation_request_case{"unparsable_host", "https://exa mple.com/", false, false, navigation_verdict::cancel},
        navigation_request_case{"unparsable_ipv6", "http://[::1/", false, false, navigation_verdict::cancel},
        navigation_request_case{"relative", "/just/a/path", false, false, navigation_verdict::cancel},
        navigation_request_case{"unparsable_port", "https://app.example.com:99999/", false, false,
                                navigation_verdict::cancel}),
    row_name);

// The address is normalized before the callback sees it: scheme and host become lower case, 443 is
// dropped, and `/a/../b` reduces to `/b`. The callback's cancel has to come through as the
// verdict.
TEST(navigation_pre_handling, the_callback_sees_the_parsed_target_and_its_no_cancels) {
    std::string seen;
    const auto verdict =
        policy::judge_navigation(navigation_to("HTTPS://APP.example.com:443/a/../b"), [&](const url::url& target) {
            seen = target.href();
            return host::navigation_decision::cancel;
        });
    EXPECT_EQ(verdict, navigation_verdict::cancel);
    EXPECT_EQ(seen, "https://app.example.com/b");
}

// An empty address is treated differently from a navigation, where it is cancelled unasked: here
// the callback is asked about about:blank.
TEST(new_window_pre_handling, an_empty_address_asks_for_about_blank) {
    std::string seen;
    const auto answer = policy::judge_new_window(new_window_for(""), [&](const url::url& target) {
        seen = target.href();
        return new_window_answer::deny;
    });
    EXPECT_EQ(answer, new_window_answer::deny);
    EXPECT_EQ(seen, "about:blank");
}

// The callback would deny too, so the answer alone proves little; the flag shows that it was not
// called.
TEST(new_window_pre_handling, an_unparsable_address_is_denied_unasked) {
    bool asked = false;
    const auto answer = policy::judge_new_window(new_window_for("https://exa mple.com/"), [&](const url::url&) {
        asked = true;
        return new_window_answer::deny;
    });
    EXPECT_EQ(answer, new_window_answer::deny);
    EXPECT_FALSE(asked);
}

// Joins the wrapper and the real callback: the empty address becomes about:blank, which is
// internal, so the window is denied and the address is queued for main.
TEST(new_window_pre_handling, an_empty_window_open_loads_about_blank_in_main) {
    const auto reference = parsed(app);
    recording_shell shell;
    const auto actions = shell.actions();
    const auto answer = policy::judge_new_window(
        new_window_for(""), [&](const url::url& target) { return policy::on_new_window(reference, actions, target); });
    EXPECT_EQ(answer, new_window_answer::deny);
    EXPECT_EQ(shell.navigated, std::vector<std::string>{"about:blank"});
    EXPECT_TRUE(shell.opened.empty());
}

}  // namespace
