// The embedded page scripts are the files they were made from, byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "bridge/scripts.h"
#include "row_name.h"
#include "test_scripts/tricky.h"

namespace {

namespace scripts = ormel::bridge::scripts;

// The name does double duty: with ".js" added it is the file to open, and it also feeds the name
// generator. The folder defaults to that of the bridge scripts, so only a row with a file from
// elsewhere sets it.
struct embedded_row {
    const char* name;
    std::string_view text;
    const char* folder = ORMEL_BRIDGE_SCRIPTS_DIR;
};

class embedded_script_test : public testing::TestWithParam<embedded_row> {};

// Opens the file in binary mode, since a translation of line ends would hide a difference on some
// platforms, and compares it whole with the embedded text.
TEST_P(embedded_script_test, is_byte_identical_to_its_file) {
    const std::string path = std::string(GetParam().folder) + "/" + GetParam().name + ".js";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "cannot open " << path;
    const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(GetParam().text, file);
}

// Each script needs its own row, as one left out is not compared. The last row takes its file from
// the test scripts' folder.
INSTANTIATE_TEST_SUITE_P(
    rows, embedded_script_test,
    testing::Values(
        embedded_row{"declaration", scripts::declaration},
        embedded_row{"invoke_initialization", scripts::invoke_initialization},
        embedded_row{"process_ipc_message", scripts::process_ipc_message}, embedded_row{"metadata", scripts::metadata},
        embedded_row{"bootstrap", scripts::bootstrap}, embedded_row{"freeze_prototype", scripts::freeze_prototype},
        embedded_row{"pattern", scripts::pattern}, embedded_row{"ipc", scripts::ipc},
        embedded_row{"core", scripts::core}, embedded_row{"event_initialization", scripts::event_initialization},
        embedded_row{"event_listen", scripts::event_listen}, embedded_row{"event_delivery", scripts::event_delivery},
        embedded_row{"event_plugin", scripts::event_plugin}, embedded_row{"zoom_hotkeys", scripts::zoom_hotkeys},
        embedded_row{"tricky_delimiters", ormel::test_scripts::tricky_delimiters, ORMEL_TEST_SCRIPTS_DIR}),
    ormel::test_support::row_name);

}  // namespace
