// The window origin that the `shell` scheme answers carry in Access-Control-Allow-Origin.

#include <gtest/gtest.h>

#include <string>

#include "manifest/shell_scheme.h"
#include "row_name.h"

namespace ormel::manifest {
namespace {

using ormel::test_support::row_name;

struct origin_row {
    const char* name;
    const char* address;
    const char* origin;
};

using ormel::test_support::PrintTo;

class WindowOrigin : public testing::TestWithParam<origin_row> {};

TEST_P(WindowOrigin, IsTheSerializedOriginOfTheInitialAddress) {
    EXPECT_EQ(window_origin_of(GetParam().address), GetParam().origin);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, WindowOrigin,
    testing::Values(origin_row{"hosted_application", "https://app.ormelcoaching.com/", "https://app.ormelcoaching.com"},
                    origin_row{"path_query_fragment_dropped", "https://app.example/a/b?c=1#d", "https://app.example"},
                    origin_row{"default_https_port_dropped", "https://app.example:443/", "https://app.example"},
                    origin_row{"default_http_port_dropped", "http://app.example:80/", "http://app.example"},
                    origin_row{"explicit_port_kept", "http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
                    origin_row{"other_scheme_default_port_kept", "http://app.example:443/", "http://app.example:443"},
                    origin_row{"ipv6_in_brackets", "http://[::1]:9000/x", "http://[::1]:9000"},
                    origin_row{"ipv6_compressed", "https://[2001:db8:0:0:0:0:0:1]/", "https://[2001:db8::1]"},
                    origin_row{"host_lowered", "HTTPS://App.Example/", "https://app.example"},
                    origin_row{"credentials_dropped", "https://user:pass@app.example/", "https://app.example"},
                    origin_row{"websocket", "ws://h.example:80/", "ws://h.example"},
                    origin_row{"blob_takes_inner_origin", "blob:https://app.example/0b1c", "https://app.example"},
                    origin_row{"data_is_null", "data:text/html,<p>hi</p>", "null"},
                    origin_row{"about_blank_is_null", "about:blank", "null"},
                    origin_row{"file_is_null", "file:///tmp/index.html", "null"},
                    origin_row{"non_special_is_null", "shell://localhost/", "null"},
                    origin_row{"mailto_is_null", "mailto:a@b.example", "null"},
                    origin_row{"unparsable_is_null", "not a url", "null"}, origin_row{"empty_is_null", "", "null"}),
    row_name);

}  // namespace
}  // namespace ormel::manifest
