/*
 * Checks how the program picks a rendering path on GTK. gpu_device_present looks through a device
 * folder for a GPU, choose turns that answer and the user's environment into variables to set and
 * an acceleration policy for the web view, and apply writes the variables to the process
 * environment. The choice is tested with a map in place of the environment and the device search
 * with a temporary folder, so neither depends on the machine; only the apply test touches real
 * variables.
 */
#include "host/gtk/rendering_path.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "row_name.h"

namespace {

namespace rp = ormel::host::gtk::rendering_path;
using ormel::test_support::row_name;
using rp::acceleration;

// The four settings choose may ask for when there is no GPU. The rows below list them in this
// order.
const rp::variable dmabuf_off{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"};
const rp::variable no_device{"WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/dri/no-render-node"};
const rp::variable gl_off{"GDK_DEBUG", "gl-disable"};
const rp::variable cairo{"GSK_RENDERER", "cairo"};

struct path_case {
    const char* name;
    bool gpu;
    std::map<std::string, std::string> environment;  // what the user has set
    rp::choice expected;
};

using ormel::test_support::PrintTo;

class rendering_path_choice : public ::testing::TestWithParam<path_case> {};

TEST_P(rendering_path_choice, sets_only_what_the_user_left_unset) {
    const auto& c = GetParam();
    // Stands in for reading the environment. An absent name gives nullopt while a variable set to
    // "" gives an empty string, and the row with an empty GDK_DEBUG depends on that difference.
    const auto chosen = rp::choose(c.gpu, [&](std::string_view name) -> std::optional<std::string> {
        auto it = c.environment.find(std::string(name));
        if (it == c.environment.end()) return std::nullopt;
        return it->second;
    });
    EXPECT_EQ(chosen.to_set, c.expected.to_set);
    EXPECT_EQ(chosen.web_view_acceleration, c.expected.web_view_acceleration);
}

// With a GPU nothing is set. Without one, a user's GSK_RENDERER drops only cairo, and a user's
// render device drops only no_device. A user's GDK_DEBUG, even an empty one, drops both gl_off and
// cairo, leaving two of the four. A user's WEBKIT_DISABLE_DMABUF_RENDERER, whether "0" or "1",
// drops everything and leaves the acceleration at the engine's default.
INSTANTIATE_TEST_SUITE_P(
    cases, rendering_path_choice,
    ::testing::Values(
        path_case{"gpu_keeps_every_default", true, {}, {{}, acceleration::engine_default}},
        path_case{"gpu_with_user_variables", true, {{"GDK_DEBUG", "events"}}, {{}, acceleration::engine_default}},
        path_case{"no_gpu_turns_gl_off_everywhere",
                  false,
                  {},
                  {{dmabuf_off, no_device, gl_off, cairo}, acceleration::never}},
        path_case{"no_gpu_user_renderer_kept",
                  false,
                  {{"GSK_RENDERER", "ngl"}},
                  {{dmabuf_off, no_device, gl_off}, acceleration::never}},
        path_case{"no_gpu_user_render_device_kept",
                  false,
                  {{"WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/dri/renderD129"}},
                  {{dmabuf_off, gl_off, cairo}, acceleration::never}},
        path_case{"no_gpu_user_gdk_debug_kept",
                  false,
                  {{"GDK_DEBUG", "events"}},
                  {{dmabuf_off, no_device}, acceleration::never}},
        path_case{"no_gpu_empty_gdk_debug_counts_as_set",
                  false,
                  {{"GDK_DEBUG", ""}},
                  {{dmabuf_off, no_device}, acceleration::never}},
        path_case{"no_gpu_user_engine_variable_leaves_rendering_to_the_user",
                  false,
                  {{"WEBKIT_DISABLE_DMABUF_RENDERER", "0"}},
                  {{}, acceleration::engine_default}},
        path_case{"no_gpu_user_engine_variable_and_gdk_debug",
                  false,
                  {{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}, {"GDK_DEBUG", "gl-disable"}},
                  {{}, acceleration::engine_default}},
        path_case{"no_gpu_other_variables_ignored",
                  false,
                  {{"GTK_A11Y", "none"}, {"GDK_BACKEND", "x11"}},
                  {{dmabuf_off, no_device, gl_off, cairo}, acceleration::never}}),
    row_name);

// A device folder laid out in a temporary directory.
class device_dir : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/rendering-path-XXXXXX";
        ASSERT_NE(g_mkdtemp(pattern), nullptr);
        m_root = pattern;
    }
    void TearDown() override {
        // The overload with an error code does not throw on a file system error, so a failed
        // clean-up cannot fail a test.
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    // Makes a regular file of one zero byte, with its parent folders. The tests expect such files
    // to count as devices, so detection must go by name and place and not by file type.
    void touch(const std::string& relative) {
        const auto path = m_root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path).put('\0');
    }
    [[nodiscard]] bool present() const { return rp::gpu_device_present(m_root.string()); }

    std::filesystem::path m_root;
};

// Three separate states: an empty device folder, one that does not exist, and one whose dri folder
// is empty.
TEST_F(device_dir, empty_or_missing_means_no_gpu) {
    EXPECT_FALSE(present());
    EXPECT_FALSE(rp::gpu_device_present((m_root / "absent").string()));
    std::filesystem::create_directories(m_root / "dri");
    EXPECT_FALSE(present());
}

TEST_F(device_dir, a_display_only_card_is_not_a_render_node) {
    touch("dri/card0");
    touch("dri/by-path/pci-0000:00:02.0-card");
    EXPECT_FALSE(present());
}

TEST_F(device_dir, a_render_node_is_a_gpu) {
    touch("dri/card0");
    touch("dri/renderD128");
    EXPECT_TRUE(present());
}

TEST_F(device_dir, gpu_nodes_outside_dri_count) {
    touch("nvidiactl");
    EXPECT_TRUE(present());
    // Removed first, so that dxg alone has to give the second answer.
    std::filesystem::remove(m_root / "nvidiactl");
    touch("dxg");
    EXPECT_TRUE(present());
}

// One variable is set and the other cleared beforehand, so a single call shows both outcomes: A
// keeps "user" and B becomes "program".
TEST(rendering_path_apply, never_replaces_a_set_variable) {
    g_setenv("ORMEL_TEST_RENDER_A", "user", TRUE);
    g_unsetenv("ORMEL_TEST_RENDER_B");
    rp::apply({{{"ORMEL_TEST_RENDER_A", "program"}, {"ORMEL_TEST_RENDER_B", "program"}}, acceleration::never});
    EXPECT_STREQ(g_getenv("ORMEL_TEST_RENDER_A"), "user");
    EXPECT_STREQ(g_getenv("ORMEL_TEST_RENDER_B"), "program");
}

}  // namespace
