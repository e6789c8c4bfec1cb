// Reads {"input": ..., "base": ...} objects, one per line, and writes for each line one JSON
// object: {"failure": true}, the URL's components with its origin, or {"error": ...} when the
// line itself is unusable. A bad line never stops the run.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "../json_lines.h"

#include "url/url.h"

namespace {

// Describes the request and answer shapes that inspect implements, so a key added or renamed there
// must change here too.
constexpr std::string_view usage_text =
    "usage: url-inspect < lines.jsonl\n"
    "\n"
    "Reads one JSON object per line from standard input:\n"
    "  {\"input\": \"<url>\", \"base\": \"<url>\"}   (base optional or null)\n"
    "and writes one JSON object per line to standard output: {\"failure\": true} when the input\n"
    "does not parse, otherwise href, protocol, username, password, host, hostname, port,\n"
    "pathname, search, hash and origin. A line that is not such an object gets {\"error\": ...}.\n";

using ormel::tools::error_line;
using ormel::tools::ordered_json;

// Type errors in the request become "error" answers here, while an exception thrown further down
// is caught by run_json_lines and reported for that line alone.
ordered_json inspect(std::string_view line) {
    // With exceptions turned off, malformed text gives a discarded value, which must be tested
    // before any lookup.
    const auto request = nlohmann::json::parse(line, nullptr, false);
    if (request.is_discarded()) return error_line("line is not valid JSON");
    if (!request.is_object()) return error_line("line is not a JSON object");
    const auto input = request.find("input");
    if (input == request.end() || !input->is_string()) return error_line("\"input\" must be a string");
    const auto base = request.find("base");
    // A null base counts as absent, but a number or object is refused even when the input would
    // parse without a base.
    if (base != request.end() && !base->is_string() && !base->is_null()) {
        return error_line("\"base\" must be a string or null");
    }

    // This reference points into request, which therefore has to outlive the parse call.
    const auto& input_text = input->get_ref<const std::string&>();
    const auto parsed = base != request.end() && base->is_string()
                            ? ormel::url::url::parse(input_text, base->get_ref<const std::string&>())
                            : ormel::url::url::parse(input_text);
    if (!parsed) return ordered_json{{"failure", true}};
    // ordered_json keeps insertion order, so the keys print as listed, href first and origin last.
    return ordered_json{
        {"href", parsed->href()},         {"protocol", parsed->protocol()}, {"username", parsed->username()},
        {"password", parsed->password()}, {"host", parsed->host()},         {"hostname", parsed->hostname()},
        {"port", parsed->port()},         {"pathname", parsed->pathname()}, {"search", parsed->search()},
        {"hash", parsed->hash()},         {"origin", parsed->origin()},
    };
}

}  // namespace

// The exit status is 0 once input ends, even if some lines were answered with errors.
int main(int argc, char** argv) { return ormel::tools::run_json_lines(argc, argv, usage_text, inspect); }
