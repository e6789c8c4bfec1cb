// Runs the url-inspect tool on a file of lines and checks one answer per line, and its usage.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// The status starts at -1 and stays there when no exit code could be read, so a test that expects
// 0 or 2 fails if the tool did not run.
struct run_result {
    int status = -1;
    std::string output;
};

// Runs `arguments` after the tool's path through the shell, with `input` on standard input and
// standard error joined to the output.
run_result run_tool(const std::string& input, const std::string& arguments = {}) {
    // mkstemp writes the generated name over the six X characters, so the path must be a writable
    // array and is read only after that call.
    char path[] = "/tmp/url-inspect-input-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) return {};
    ::close(fd);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the shell opens it. Binary mode keeps the "\r\n" ending and the raw 0xFF byte of
    // the tests as they are.
    std::ofstream(path, std::ios::binary) << input;
    // The tool's path and the file name are in single quotes, but the arguments go in bare so that
    // the shell can split them into words.
    const std::string command = std::string("'") + URL_INSPECT + "' " + arguments + " < '" + path + "' 2>&1";
    run_result result;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 4096> chunk{};
        std::size_t n = 0;
        while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) result.output.append(chunk.data(), n);
        const int status = ::pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ::unlink(path);
    return result;
}

TEST(url_inspect, answers_every_line_and_goes_on_after_bad_ones) {
    // Ten lines go in and nine answers come out, because the blank third line gets none. The raw
    // 0xFF byte makes its whole line invalid JSON, whereas "//x", which has no base, is valid JSON
    // whose URL fails to parse.
    const std::string input =
        "{\"input\": \"HTTP://Example.com:80/a/../b?x#y\"}\n"
        "not json\n"
        "\n"
        "[1, 2]\n"
        "{\"input\": 5}\n"
        "{\"input\": \"a\", \"base\": 7}\n"
        "{\"input\": \"\\u00ff\xff\"}\n"
        "{\"input\": \"//x\"}\n"
        "{\"input\": \"c\", \"base\": \"sc://h/a/b\"}\r\n"
        "{\"input\": \"mailto:a@b\", \"base\": null}\n";
    const auto result = run_tool(input);
    // Bad lines are reported in the output only, so the exit status is still 0.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(
        result.output,
        "{\"href\":\"http://example.com/b?x#y\",\"protocol\":\"http:\",\"username\":\"\",\"password\":\"\","
        "\"host\":\"example.com\",\"hostname\":\"example.com\",\"port\":\"\",\"pathname\":\"/b\","
        "\"search\":\"?x\",\"hash\":\"#y\",\"origin\":\"http://example.com\"}\n"
        "{\"error\":\"line is not valid JSON\"}\n"
        "{\"error\":\"line is not a JSON object\"}\n"
        "{\"error\":\"\\\"input\\\" must be a string\"}\n"
        "{\"error\":\"\\\"base\\\" must be a string or null\"}\n"
        "{\"error\":\"line is not valid JSON\"}\n"
        "{\"failure\":true}\n"
        "{\"href\":\"sc://h/a/c\",\"protocol\":\"sc:\",\"username\":\"\",\"password\":\"\",\"host\":\"h\","
        "\"hostname\":\"h\",\"port\":\"\",\"pathname\":\"/a/c\",\"search\":\"\",\"hash\":\"\",\"origin\":\"null\"}\n"
        "{\"href\":\"mailto:a@b\",\"protocol\":\"mailto:\",\"username\":\"\",\"password\":\"\",\"host\":\"\","
        "\"hostname\":\"\",\"port\":\"\",\"pathname\":\"a@b\",\"search\":\"\",\"hash\":\"\",\"origin\":\"null\"}\n");
}

TEST(url_inspect, bad_argument_prints_usage_and_fails) {
    const auto result = run_tool("", "--frobnicate");
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.output.find("usage: url-inspect"), std::string::npos) << result.output;
}

TEST(url_inspect, help_prints_usage) {
    const auto result = run_tool("", "--help");
    EXPECT_EQ(result.status, 0);
    // Searching backwards from position 0 can match only at the very start, so nothing may be
    // printed before the usage text. The bad-argument test accepts it at any position.
    EXPECT_EQ(result.output.rfind("usage: url-inspect", 0), 0u) << result.output;
}

}  // namespace
