// open_with_default_handler against a real GIO default-handler lookup: a private XDG tree whose mimeapps.list
// names a recording handler for http, https, mailto and tel.

#include "host/gtk/desktop.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "row_name.h"

namespace {

namespace fs = std::filesystem;
using ormel::test_support::row_name;

// The handler waits for a release file before it records, so a test can see whether the launch
// returned while the handler was still running. It gives up after about half a minute, so a
// test that never releases it leaves nothing behind for long.
constexpr const char* handler_script = R"(#!/bin/sh
dir=$(dirname "$0")
n=0
while [ ! -e "$dir/release" ] && [ $n -lt 600 ]; do sleep 0.05; n=$((n+1)); done
printf '%s\n' "${ORMEL_TEST_WITHHELD-<unset>}" "${ORMEL_TEST_KEPT-<unset>}" \
  "${XDG_ACTIVATION_TOKEN-<unset>}" "${DESKTOP_STARTUP_ID-<unset>}" > "$dir/environment"
{ printf 'argc=%s\n' "$#"; for a in "$@"; do printf 'arg=%s\n' "$a"; done; } >> "$dir/record.tmp"
mv "$dir/record.tmp" "$dir/record"
)";

class xdg_tree : public testing::Environment {
public:
    static inline fs::path root;

    void SetUp() override {
        gchar* made = g_dir_make_tmp("ormel-opener-XXXXXX", nullptr);
        ASSERT_NE(made, nullptr);
        root = made;
        g_free(made);
        const fs::path apps = root / "data" / "applications";
        fs::create_directories(apps);
        fs::create_directories(root / "config");
        fs::create_directories(root / "work");

        const fs::path handler = root / "work" / "record-handler";
        std::ofstream(handler) << handler_script;
        fs::permissions(handler, fs::perms::owner_all);
        std::ofstream(apps / "ormel-test-recorder.desktop") << "[Desktop Entry]\nType=Application\nName=Recorder\n"
                                                            << "Exec=" << handler.string() << " %u\n"
                                                            << "MimeType=x-scheme-handler/http;x-scheme-handler/https;"
                                                               "x-scheme-handler/mailto;x-scheme-handler/tel;\n";
        std::ofstream(root / "config" / "mimeapps.list") << "[Default Applications]\n"
                                                         << "x-scheme-handler/http=ormel-test-recorder.desktop\n"
                                                         << "x-scheme-handler/https=ormel-test-recorder.desktop\n"
                                                         << "x-scheme-handler/mailto=ormel-test-recorder.desktop\n"
                                                         << "x-scheme-handler/tel=ormel-test-recorder.desktop\n";

        // GLib reads these once, on first use; nothing has used them yet.
        g_setenv("HOME", root.c_str(), TRUE);
        g_setenv("XDG_DATA_HOME", (root / "data").c_str(), TRUE);
        g_setenv("XDG_DATA_DIRS", (root / "data").c_str(), TRUE);
        g_setenv("XDG_CONFIG_HOME", (root / "config").c_str(), TRUE);
        g_setenv("XDG_CONFIG_DIRS", (root / "config").c_str(), TRUE);
        g_unsetenv("XDG_CURRENT_DESKTOP");
        g_setenv("GIO_USE_VFS", "local", TRUE);
    }

    void TearDown() override {
        std::ofstream(root / "work" / "release");
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

[[maybe_unused]] testing::Environment* const xdg = testing::AddGlobalTestEnvironment(new xdg_tree);

class open_url_test : public testing::Test {
protected:
    void SetUp() override {
        fs::remove(work() / "record");
        fs::remove(work() / "release");
    }
    void TearDown() override { release(); }

    static fs::path work() { return xdg_tree::root / "work"; }
    static void release() { std::ofstream(work() / "release"); }
    static bool recorded() { return fs::exists(work() / "record"); }

    // What the handler recorded once released; waits for it without bounding how long the
    // handler may take (a handler that never runs fails the test by its CTest timeout).
    static std::string record_after_release() {
        release();
        while (!recorded()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(work() / "record");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

struct argument_case {
    const char* name;
    const char* target;
};

class open_url_arguments : public open_url_test, public testing::WithParamInterface<argument_case> {};

TEST_P(open_url_arguments, hands_the_target_over_unchanged_as_one_argument) {
    const std::string target = GetParam().target;
    const auto result = ormel::host::gtk::open_with_default_handler(target);
    ASSERT_TRUE(result) << result.error().description;
    // The handler is still waiting to be released: the launch did not wait for it.
    EXPECT_FALSE(recorded());
    EXPECT_EQ(record_after_release(), "argc=1\narg=" + target + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    targets, open_url_arguments,
    testing::Values(argument_case{"https", "https://other.example.org/a%20b?q=1&r=2#frag"},
                    argument_case{"http", "http://app.example.com:8080/"},
                    argument_case{"shell_metacharacters", "https://example.org/$(touch%20x);a&b|c'd\"e`f`"},
                    argument_case{"spaces_and_newline_escaped", "https://example.org/a%0Ab%20c"},
                    argument_case{"mailto", "mailto:coach@example.com?subject=Bonjour%20Ormel&body=x"},
                    argument_case{"tel", "tel:+33123456789"},
                    argument_case{"option_lookalike_path", "https://example.org/--help"}),
    row_name);

struct refusal_case {
    const char* name;
    const char* target;
};

class open_url_refusals : public open_url_test, public testing::WithParamInterface<refusal_case> {};

TEST_P(open_url_refusals, reports_an_error_and_starts_nothing) {
    const std::string target = GetParam().target;
    const auto result = ormel::host::gtk::open_with_default_handler(target);
    ASSERT_FALSE(result);
    // The description names what could not be opened, then why.
    EXPECT_TRUE(result.error().description.starts_with("Cannot open \"" + target + "\": "))
        << result.error().description;
    EXPECT_FALSE(recorded());
}

INSTANTIATE_TEST_SUITE_P(targets, open_url_refusals,
                         testing::Values(refusal_case{"leading_dash", "--new-window=https://example.org/"},
                                         refusal_case{"single_dash", "-"}, refusal_case{"empty", ""},
                                         refusal_case{"no_scheme", "example.org/page"}),
                         row_name);

TEST_F(open_url_test, a_scheme_without_handler_is_told_in_the_users_words) {
    const auto result = ormel::host::gtk::open_with_default_handler("x-ormel-nothing:anything");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().description, "No application is set up to open x-ormel-nothing: links");
    EXPECT_FALSE(recorded());
}

TEST_F(open_url_test, withheld_variables_and_the_launch_token_do_not_reach_the_handler) {
    g_setenv("ORMEL_TEST_WITHHELD", "the program's own", TRUE);
    g_setenv("ORMEL_TEST_KEPT", "the user's", TRUE);
    // The token this process was launched with is spent on its own window.
    g_setenv("XDG_ACTIVATION_TOKEN", "the launch's own", TRUE);
    g_setenv("DESKTOP_STARTUP_ID", "the launch's own", TRUE);
    const std::vector<std::string> withheld{"ORMEL_TEST_WITHHELD"};
    ASSERT_TRUE(ormel::host::gtk::open_with_default_handler("https://example.org/", withheld));
    EXPECT_EQ(record_after_release(), "argc=1\narg=https://example.org/\n");
    std::ifstream in(work() / "environment");
    std::stringstream seen;
    seen << in.rdbuf();
    EXPECT_EQ(seen.str(), "<unset>\nthe user's\n<unset>\n<unset>\n");
    // Only the handler's environment is changed, never this process's.
    EXPECT_STREQ(g_getenv("ORMEL_TEST_WITHHELD"), "the program's own");
    for (const char* name : {"ORMEL_TEST_WITHHELD", "ORMEL_TEST_KEPT", "XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
        g_unsetenv(name);
    }
}

TEST_F(open_url_test, an_address_too_long_to_start_a_handler_with_is_told_shortened_with_the_reason) {
    // Over 128 KiB, more than one argument of a program may be: the handler's exec fails.
    const std::string target = "https://example.org/" + std::string(140 * 1024, 'a');
    const auto result = ormel::host::gtk::open_with_default_handler(target);
    ASSERT_FALSE(result);
    const std::string& said = result.error().description;
    EXPECT_TRUE(said.starts_with("Cannot open \"" + target.substr(0, 200) + "\u2026\": ")) << said.substr(0, 300);
    EXPECT_NE(said.find("Argument list too long"), std::string::npos) << said.substr(0, 300);
    EXPECT_LT(said.size(), 1000u);
    EXPECT_FALSE(recorded());
}

TEST_F(open_url_test, a_shortened_address_ends_between_characters) {
    // The 200th byte is the second of a two-byte character: the address shown stops before it.
    const std::string target = std::string(199, 'a') + "\u00e9" + std::string(100, 'b');
    const auto result = ormel::host::gtk::open_with_default_handler(target);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().description, "Cannot open \"" + std::string(199, 'a') + "\u2026\": not an absolute URL");
}

TEST_F(open_url_test, a_nul_inside_is_refused_rather_than_cut_short) {
    const std::string target("https://example.org/a\0--b", 25);
    EXPECT_FALSE(ormel::host::gtk::open_with_default_handler(target));
    EXPECT_FALSE(recorded());
}

}  // namespace
