/*
 * Builds complete HTML pages from fixed English wording and one shared template. A load failure
 * selects a row of the table, a stopped page uses its own set of words, and both go through the
 * same filling step, which translates the words, escapes them and puts them into the template's
 * slots. The log text comes from the same table but skips translation. Nothing is kept between
 * calls, so the result depends on the arguments and the translator alone.
 */
#include "recovery/own_page.h"

#include <array>

#include "recovery/own_page_template.h"
#include "support/placeholders.h"
#include "support/translation.h"

namespace ormel::recovery {
namespace {

// The words of one page, in English; each is shown through the session's translation.
struct page_words {
    std::string_view title;
    std::string_view message;
    std::string_view button;
    // May be empty, as on the stopped page; its slot is then filled with nothing.
    std::string_view note;
};

using support::translatable;

constexpr std::string_view retry = translatable("Retry");
constexpr std::string_view retries_by_itself =
    translatable("The page is tried again by itself as soon as the network is back, and regularly until then.");

// Keeps the log's wording and the page's wording for a cause side by side. Only the page's words
// are marked for translation.
struct failure_row {
    load_failure cause;
    std::string_view log_text;
    page_words words;
};

// A new cause needs a row here and a larger array size; without a row, the lookup falls back to
// the first one.
constexpr std::array<failure_row, 4> failures{{
    {load_failure::no_network,
     "no network",
     {translatable("No Network Connection"), translatable("This computer is not connected to any network."), retry,
      retries_by_itself}},
    {load_failure::host_not_found,
     "the server cannot be found",
     {translatable("Server Not Found"), translatable("The server's name matches no known address."), retry,
      retries_by_itself}},
    {load_failure::no_answer,
     "the server does not answer",
     {translatable("The Server Is Not Answering"), translatable("The server did not accept the connection."), retry,
      retries_by_itself}},
    // No way past it: the page is never shown over a connection whose server is not the one named.
    {load_failure::certificate,
     "a certificate problem",
     {translatable("Certificate Problem"),
      translatable("The server's certificate is not valid: the connection is not safe, so the page is not loaded."),
      retry, translatable("If the problem persists, contact Ormel Coaching's support.")}},
}};

constexpr page_words stopped_words{
    translatable("The Page Stopped Working"),
    translatable("The page stopped several times in a row; it is no longer reloaded by itself."),
    translatable("Reload"),
    "",
};

// Translators: the language tag of the language these texts are translated into ("fr").
constexpr std::string_view page_language = translatable("en");

[[nodiscard]] const failure_row& row_of(load_failure cause) {
    for (const auto& row : failures) {
        if (row.cause == cause) return row;
    }
    // A cause without a row gets the first row's words, those for no network, so the order of the
    // table matters here.
    return failures.front();
}

[[nodiscard]] std::string fill(const page_words& words, std::string_view address,
                               const support::translator& translate) {
    // Translation comes before escaping: the translator is given the English text exactly as
    // marked, and a `<` or `&` in its answer still shows as plain text. Empty text never reaches
    // the translator.
    const auto shown = [&translate](std::string_view text) { return text.empty() ? "" : escape_html(translate(text)); };
    const std::string language = shown(page_language);
    const std::string title = shown(words.title);
    const std::string message = shown(words.message);
    // Escaped like the words but not translated, since it is data.
    const std::string shown_address = escape_html(address);
    const std::string button = shown(words.button);
    const std::string note = shown(words.note);
    // One pass: the address is the page's to choose, and a slot's name inside it stays as written.
    const support::placeholder_value slots[] = {
        {"__OWN_PAGE_language__", language},     {"__OWN_PAGE_title__", title},   {"__OWN_PAGE_message__", message},
        {"__OWN_PAGE_address__", shown_address}, {"__OWN_PAGE_button__", button}, {"__OWN_PAGE_note__", note},
    };
    return support::fill_placeholders(pages::own_page, slots);
}

}  // namespace

std::string escape_html(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Each character of the input is examined once, so the `&` of a reference just written is not
    // escaped again. Text that is already escaped does change: `&lt;` becomes `&amp;lt;`, so
    // callers pass raw text.
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c; break;
        }
    }
    return out;
}

std::string stopped_page(std::string_view address, const support::translator& translate) {
    return fill(stopped_words, address, translate);
}

std::string offline_page(load_failure cause, std::string_view address, const support::translator& translate) {
    return fill(row_of(cause).words, address, translate);
}

std::string_view cause_text(load_failure cause) { return row_of(cause).log_text; }

}  // namespace ormel::recovery
