/*
 * Checks which name desktop_name gives for an application id: a name set through GLib comes before
 * the Name of the installed desktop entry, and with neither the result is empty. The fixture
 * points the XDG data variables at a temporary folder, and a test writes its entry there before
 * the first lookup.
 */
#include "host/gtk/desktop.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace ormel;

// Each test runs in its own process, so GLib's caches of names and desktop entries start empty.
class running_application_name_test : public testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/ormel-menu-test-XXXXXX";
        // g_mkdtemp fills in the X's in place, so the template has to be a writable array and is
        // copied to m_home only afterwards.
        ASSERT_NE(g_mkdtemp(tmpl), nullptr);
        m_home = tmpl;
        ASSERT_EQ(g_mkdir_with_parents((m_home + "/applications").c_str(), 0700), 0);
        // Only our own folder: no entry installed on this machine can answer for the ids below.
        setenv("XDG_DATA_HOME", m_home.c_str(), 1);
        // This folder is never created. With the variable unset or empty, GLib would fall back to
        // the system's data folders.
        setenv("XDG_DATA_DIRS", (m_home + "/none").c_str(), 1);
    }
    void TearDown() override {
        const std::string cmd = "rm -rf '" + m_home + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    void install_entry(const std::string& id, const std::string& body) {
        const std::string path = m_home + "/applications/" + id + ".desktop";
        ASSERT_TRUE(g_file_set_contents(path.c_str(), body.c_str(), -1, nullptr));
    }

    std::string m_home;
};

TEST_F(running_application_name_test, is_the_name_of_the_installed_desktop_entry) {
    g_set_prgname("org.example.menutest");
    install_entry("org.example.menutest", "[Desktop Entry]\nType=Application\nName=Ormel\nExec=/bin/true\n");
    EXPECT_EQ(host::gtk::desktop_name("org.example.menutest"), "Ormel");
}

TEST_F(running_application_name_test, is_empty_when_nothing_names_the_program) {
    // GLib hands out the program name as application name when none was set; the empty result
    // below shows that this fallback does not count as a name.
    g_set_prgname("org.example.notinstalled");
    EXPECT_EQ(host::gtk::desktop_name("org.example.notinstalled"), "");
    EXPECT_EQ(host::gtk::desktop_name(""), "");
}

TEST_F(running_application_name_test, prefers_a_name_set_for_the_application) {
    g_set_prgname("org.example.menutest");
    install_entry("org.example.menutest", "[Desktop Entry]\nType=Application\nName=From Entry\nExec=/bin/true\n");
    g_set_application_name("Set Name");
    EXPECT_EQ(host::gtk::desktop_name("org.example.menutest"), "Set Name");
}

}  // namespace
